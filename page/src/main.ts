import './styles.css';

const target = document.getElementById('app');
if (!target) throw new Error('mount element #app is missing');
