import { mount } from 'svelte';
import LauncherApp from './LauncherApp.svelte';
import { onLoopbackHost, stopZoomKeys } from './zoomKeys';
import './styles.css';

if (onLoopbackHost(window)) stopZoomKeys(window);

const target = document.getElementById('app');
if (!target) throw new Error('mount element #app is missing');
mount(LauncherApp, { target });
