// State and actions of the settings dialog and its first-run form, the welcome. The launcher
// state owns one instance; the settings in force stay the launcher's.

import { tick } from 'svelte';
import { invoke } from './bridge';
import {
  DEFAULT_HOTKEY,
  newRecorderState,
  recorderKeyDown,
  recorderKeyUp,
  resetRecorder,
  tapIntervalOf,
  type RecorderResult,
} from './hotkeyFormat';
import { normalizeLanguage } from './language';
import type { Launcher } from './launcher.svelte';
import { STORAGE_KEYS, writeSetting } from './storage';

export class SettingsDialog {
  welcomeMode = $state(false);
  draftHotkey = $state(DEFAULT_HOTKEY);
  draftReuseWindows = $state(true);
  startWithWindows = $state<boolean | null>(null);
  startWithWindowsInitial = false;
  saving = $state(false);
  settingsError = $state('');
  hotkeyError = $state('');
  tapInterval = 300;
  settingsDialog = $state<HTMLDialogElement>();
  hotkeyInput = $state<HTMLInputElement>();

  readonly #app: Launcher;
  readonly #recorder = newRecorderState();

  constructor(app: Launcher) {
    this.#app = app;
  }

  get isOpen(): boolean {
    return this.settingsDialog?.open === true;
  }

  /** The error line: the field's own error first. */
  get shownError(): string {
    return this.hotkeyError || this.settingsError;
  }

  async openSettings(welcome: boolean): Promise<void> {
    const app = this.#app;
    this.welcomeMode = welcome;
    this.draftHotkey = app.currentHotkey;
    this.draftReuseWindows = app.reuseWindows;
    this.tapInterval = tapIntervalOf(app.currentHotkey);
    this.settingsError = '';
    this.hotkeyError = '';
    this.startWithWindows = null;
    await tick();
    this.settingsDialog?.showModal();
    if (welcome) {
      this.hotkeyInput?.focus();
      if (!app.hotkeyRegistered) this.settingsError = '@keyBusy';
    }
    try {
      const answer = await invoke<boolean | null>('startup_enabled');
      this.startWithWindows = answer;
      this.startWithWindowsInitial = answer === true;
    } catch (error) {
      if (!welcome) this.settingsError = String(error);
    }
  }

  async saveSettings(event: Event): Promise<void> {
    event.preventDefault();
    if (this.saving || this.hotkeyError) return;
    const app = this.#app;
    const welcome = this.welcomeMode;
    this.saving = true;
    const startup =
      welcome || this.startWithWindows === this.startWithWindowsInitial
        ? null
        : this.startWithWindows;
    try {
      await invoke('apply_settings', { hotkey: this.draftHotkey, startup });
      app.currentHotkey = this.draftHotkey;
      if (!welcome) {
        app.reuseWindows = this.draftReuseWindows;
        this.#store(STORAGE_KEYS.reuseWindows, this.draftReuseWindows ? '1' : '0');
      }
      app.hotkeyRegistered = true;
      this.#store(STORAGE_KEYS.hotkey, app.currentHotkey);
      if (app.uiLanguage !== app.savedLanguage) app.commitLanguage();
      this.settingsDialog?.close();
    } catch (error) {
      this.settingsError = String(error);
    } finally {
      this.saving = false;
    }
  }

  #store(key: (typeof STORAGE_KEYS)[keyof typeof STORAGE_KEYS], value: string): void {
    if (!writeSetting(key, value)) this.#app.showToast('@unsaved');
  }

  restoreDefault(): void {
    this.draftHotkey = DEFAULT_HOTKEY;
    this.hotkeyError = '';
    this.settingsError = '';
  }

  close(): void {
    this.settingsDialog?.close();
  }

  /** Escape asks the dialog to close; not while a save is in flight. The browser lets a page
   *  refuse one close request per user activation only, so Escape is also stopped at its key. */
  onCancel(event: Event): void {
    if (this.saving) event.preventDefault();
  }

  onDialogKeyDown(event: KeyboardEvent): void {
    if (this.saving && event.key === 'Escape') event.preventDefault();
  }

  onClosed(): void {
    this.#app.uiLanguage = this.#app.savedLanguage;
  }

  /** A language chosen in the settings is a preview until saved; in the welcome it is kept. */
  selectLanguage(code: string): void {
    this.#app.uiLanguage = normalizeLanguage(code);
    if (this.welcomeMode) this.#app.commitLanguage();
  }

  // ---- the hot key field -------------------------------------------------------------------

  sendRecordingState(enabled: boolean): void {
    resetRecorder(this.#recorder);
    invoke('recording', { enabled }).catch((error: unknown) => {
      this.settingsError = String(error);
    });
  }

  onHotkeyKeyDown(event: KeyboardEvent): void {
    const result = recorderKeyDown(this.#recorder, {
      key: event.key,
      code: event.code,
      repeat: event.repeat,
      ctrlKey: event.ctrlKey,
      altKey: event.altKey,
      shiftKey: event.shiftKey,
      metaKey: event.metaKey,
      altGraph: event.getModifierState('AltGraph'),
      timeStamp: event.timeStamp,
    });
    if (result.kind === 'pass') return;
    event.preventDefault();
    this.#apply(result);
  }

  onHotkeyKeyUp(event: KeyboardEvent): void {
    this.#apply(recorderKeyUp(this.#recorder, event, this.tapInterval));
  }

  #apply(result: RecorderResult): void {
    if (result.kind === 'invalid') {
      this.hotkeyError = '@invalidKey';
    } else if (result.kind === 'record') {
      this.hotkeyError = '';
      this.settingsError = '';
      this.draftHotkey = result.hotkey;
    }
  }
}
