import { mount } from 'svelte';
import LauncherApp from './LauncherApp.svelte';
import './styles.css';

const target = document.getElementById('app');
if (!target) throw new Error('mount element #app is missing');
mount(LauncherApp, { target });
