// The launcher page's state and what changes it: one instance, created by LauncherApp and given
// to the views and dialogs by context. The rules it applies stay plain functions in their own
// modules; the editor, settings and window input keep their own state beside this one and work
// on it directly.

import { createContext, tick } from 'svelte';
import { invoke, listen, onFileDrag } from './bridge';
import { clockFormat } from './clock';
import type { DragState } from './dragState';
import { EditorDialogs } from './editorDialogs.svelte';
import { simpleGrid } from './grid';
import type { OpenWindow, OpenWindowMap } from './hostTypes';
import { DEFAULT_HOTKEY, formatHotkey } from './hotkeyFormat';
import { localizeError, normalizeLanguage } from './language';
import {
  buildDefaultLayout,
  filledCount,
  flattenItems,
  isProgramPath,
  localizeDefaultNames,
  parseLayout,
  type Page,
  type Shortcut,
  type Suggestion,
} from './layout';
import { MESSAGES, type LanguageCode, type Messages } from './messages';
import { searchLayout } from './search';
import { SettingsDialog } from './settingsDialog.svelte';
import { STORAGE_KEYS, readSetting, removeSetting, writeSetting } from './storage';
import { createWindowInput } from './windowInput';

const TOAST_MS = 4500;
const CLOCK_MS = 10_000;

export const [launcher, setLauncher] = createContext<Launcher>();

/** Stores the first layout and reads it back: storage that silently drops it must not win. */
function storeFirstLayout(layout: Page[], texts: Messages): void {
  const text = JSON.stringify(layout);
  localStorage.setItem(STORAGE_KEYS.layout, text);
  if (localStorage.getItem(STORAGE_KEYS.layout) !== text) throw new Error(texts.layoutError);
}

export class Launcher {
  // ---- language ---------------------------------------------------------------------------
  uiLanguage = $state<LanguageCode>('en');
  savedLanguage = $state<LanguageCode>('en');
  readonly texts: Messages = $derived(MESSAGES[this.uiLanguage]);

  // ---- settings and host state ------------------------------------------------------------
  pages = $state<Page[]>(buildDefaultLayout([], MESSAGES.en));
  currentHotkey = $state(DEFAULT_HOTKEY);
  reuseWindows = $state(true);
  simpleMode = $state(true);
  skipRemovalConfirmation = $state(false);
  hotkeyRegistered = $state(true);
  started = $state(false);
  now = $state(new Date());

  // ---- views ------------------------------------------------------------------------------
  currentPageIndex = $state(0);
  readonly currentPage: Page = $derived(this.pages[this.currentPageIndex] ?? this.pages[0]);
  readonly allItems = $derived(flattenItems(this.pages));
  viewportWidth = $state(window.innerWidth);
  viewportHeight = $state(window.innerHeight);
  readonly #grid = $derived(simpleGrid(this.allItems.length, this.viewportWidth, this.viewportHeight));
  readonly gridColumns = $derived(this.#grid.columns);
  readonly gridRows = $derived(this.#grid.rows);
  searchText = $state('');
  readonly searchQuery = $derived(this.searchText.toLowerCase().trim());
  readonly searchResults = $derived(searchLayout(this.pages, this.searchQuery));
  searchInput = $state<HTMLInputElement>();
  runningWindows = $state<OpenWindowMap>({});
  runningWindowsSeq = 0;
  icons = $state<Record<string, string>>({});
  readonly requestedIcons = new Set<string>();
  toastText = $state('');
  pickerItem = $state<Shortcut | null>(null);
  pickerWindows = $state<OpenWindow[]>([]);
  pickerDialog = $state<HTMLDialogElement>();
  busy = false;
  suppressClick = $state(false);
  readonly clock = $derived(clockFormat(this.uiLanguage).format(this.now));
  /** The hot key's key caps, or null when the host could not register it. */
  readonly hotkeyKeys = $derived(
    this.hotkeyRegistered ? formatHotkey(this.currentHotkey, this.texts).split(' + ') : null,
  );

  // ---- pointer, keyboard and file drops ---------------------------------------------------
  activeDrag = $state<DragState | null>(null);
  externalDragActive = $state(false);

  // ---- dialogs and window input -----------------------------------------------------------
  readonly editor = new EditorDialogs(this);
  readonly settings = new SettingsDialog(this);
  readonly input = createWindowInput(this);

  #toastTimer: ReturnType<typeof setTimeout> | undefined;
  #clockTimer: ReturnType<typeof setInterval> | undefined;

  /** True while a modal dialog of the page is open: the layout must not change under it. */
  isDialogOpen(): boolean {
    return this.pickerDialog?.open === true || this.editor.anyOpen || this.settings.isOpen;
  }

  // ---- storage writers --------------------------------------------------------------------

  saveLayout(): void {
    if (!writeSetting(STORAGE_KEYS.layout, JSON.stringify(this.pages))) this.showToast('@layoutError');
    this.requestAllIcons();
    void this.refreshRunningWindows();
  }

  commitLanguage(): void {
    this.savedLanguage = this.uiLanguage;
    localizeDefaultNames(this.pages, this.texts);
    try {
      localStorage.setItem(STORAGE_KEYS.language, this.uiLanguage);
      localStorage.setItem(STORAGE_KEYS.layout, JSON.stringify(this.pages));
    } catch {
      this.showToast('@unsaved');
    }
  }

  setSkipRemovalConfirmation(on: boolean): void {
    this.skipRemovalConfirmation = on;
    const stored = on
      ? writeSetting(STORAGE_KEYS.skipRemovalConfirmation, '1')
      : removeSetting(STORAGE_KEYS.skipRemovalConfirmation);
    if (!stored) this.showToast('@unsaved');
  }

  // ---- host calls -------------------------------------------------------------------------

  showToast(message: unknown): void {
    this.toastText = localizeError(message, this.texts);
    clearTimeout(this.#toastTimer);
    this.#toastTimer = setTimeout(() => (this.toastText = ''), TOAST_MS);
  }

  async requestIcon(path: string): Promise<void> {
    if (this.requestedIcons.has(path)) return;
    this.requestedIcons.add(path);
    try {
      const url = await invoke<string | null>('icon', { path }, { background: true });
      if (url) this.icons[path] = url;
    } catch (error) {
      console.error('icon', path, error);
    }
  }

  requestAllIcons(): void {
    for (const ref of flattenItems(this.pages)) void this.requestIcon(ref.item.path);
  }

  async refreshRunningWindows(): Promise<void> {
    this.runningWindowsSeq += 1;
    const seq = this.runningWindowsSeq;
    const paths = [
      ...new Set(
        flattenItems(this.pages)
          .map((ref) => ref.item.path)
          .filter(isProgramPath),
      ),
    ];
    try {
      const answer = await invoke<OpenWindowMap | null>('open_windows', { paths });
      if (seq === this.runningWindowsSeq) this.runningWindows = answer ?? {};
    } catch {
      if (seq === this.runningWindowsSeq) this.runningWindows = {};
    }
  }

  async launchItem(item: Shortcut, shift: boolean, selected: string | null = null): Promise<void> {
    if (this.busy || this.suppressClick) return;
    this.busy = true;
    const preference = item.reuse ?? this.reuseWindows;
    try {
      await invoke('launch', {
        path: item.path,
        reuse: !shift && preference,
        selected,
        newWindow: shift || item.reuse === false,
      });
      this.searchText = '';
    } catch (error) {
      this.showToast(error);
      void this.refreshRunningWindows();
    } finally {
      this.busy = false;
    }
  }

  async openWindowPicker(event: MouseEvent, item: Shortcut): Promise<void> {
    event.preventDefault();
    if (this.busy || this.activeDrag || this.isDialogOpen()) return;
    this.busy = true;
    try {
      const answer = await invoke<OpenWindowMap | null>('open_windows', { paths: [item.path] });
      this.pickerWindows = answer && Object.hasOwn(answer, item.path) ? answer[item.path] : [];
      if (this.pickerWindows.length === 0) {
        this.showToast('@noWindows');
        return;
      }
      this.pickerItem = item;
      await tick();
      this.pickerDialog?.showModal();
      // Enter chooses the first window, not the close button that a dialog focuses first.
      this.pickerDialog?.querySelector<HTMLElement>('.window-choice')?.focus();
    } catch (error) {
      this.showToast(error);
    } finally {
      this.busy = false;
    }
  }

  chooseWindow(id: string): void {
    this.pickerDialog?.close();
    if (this.pickerItem) void this.launchItem(this.pickerItem, false, id);
  }

  dismissWindow(): void {
    invoke('dismiss').catch(() => {});
  }

  // ---- view state -------------------------------------------------------------------------

  resetTransientState(): void {
    this.searchText = '';
    this.activeDrag = null;
    this.externalDragActive = false;
    this.now = new Date();
    if (this.isDialogOpen()) return;
    if (this.simpleMode) (document.activeElement as HTMLElement | null)?.blur?.();
    else this.searchInput?.focus();
  }

  async toggleView(): Promise<void> {
    this.simpleMode = !this.simpleMode;
    if (!writeSetting(STORAGE_KEYS.simpleMode, this.simpleMode ? '1' : '0')) this.showToast('@unsaved');
    this.resetTransientState();
    await tick();
    window.scrollTo(0, 0);
    if (!this.simpleMode) this.searchInput?.focus();
  }

  selectPage(index: number): void {
    this.currentPageIndex = index;
    this.resetTransientState();
  }

  // ---- start-up ---------------------------------------------------------------------------

  onShown(): void {
    if (this.pickerDialog?.open) this.pickerDialog.close();
    this.resetTransientState();
    void this.refreshRunningWindows();
  }

  async initialize(): Promise<void> {
    this.#clockTimer = setInterval(() => (this.now = new Date()), CLOCK_MS);
    let firstRun = false;
    let imported: [number, number] | null = null;
    try {
      const storedLanguage = readSetting(STORAGE_KEYS.language);
      const windowsLanguage = storedLanguage
        ? null
        : await invoke<unknown>('windows_language').catch(() => null);
      const tag =
        storedLanguage ||
        (typeof windowsLanguage === 'string' && windowsLanguage) ||
        navigator.language;
      this.uiLanguage = this.savedLanguage = normalizeLanguage(tag);
      const storedLayout = readSetting(STORAGE_KEYS.layout);
      this.currentHotkey = readSetting(STORAGE_KEYS.hotkey) || DEFAULT_HOTKEY;
      this.reuseWindows = readSetting(STORAGE_KEYS.reuseWindows) !== '0';
      firstRun = !storedLayout;
      this.simpleMode = firstRun || readSetting(STORAGE_KEYS.simpleMode) !== '0';
      this.skipRemovalConfirmation = readSetting(STORAGE_KEYS.skipRemovalConfirmation) === '1';
      if (storedLayout) {
        const stored = parseLayout(storedLayout);
        localizeDefaultNames(stored, this.texts);
        this.pages = stored;
      }
      try {
        if ((await invoke<boolean>('reset_layout', { saved: storedLayout })) === true) {
          firstRun = true;
          this.simpleMode = true;
        }
        if (firstRun) {
          const built = buildDefaultLayout(await invoke<Suggestion[]>('defaults'), this.texts);
          storeFirstLayout(built, this.texts);
          this.pages = built;
          this.currentPageIndex = 0;
          imported = [filledCount(built[0].groups[0]), filledCount(built[0].groups[1])];
        }
      } catch (error) {
        this.showToast(error);
      }
      this.requestAllIcons();
      await listen('shown', () => this.onShown());
      await onFileDrag((event) => this.input.onExternalDrop(event));
    } catch (error) {
      this.showToast(error);
    }
    await tick();
    this.hotkeyRegistered = await invoke<boolean>('ready', {
      hotkey: this.currentHotkey,
      imported,
      firstRun,
    });
    this.resetTransientState();
    this.started = true;
    if (firstRun) await this.settings.openSettings(true);
    else if (!this.hotkeyRegistered) this.showToast('@keyBusy');
  }

  /** The document follows the language; once started, the tray follows language and hot key. */
  syncTrayTexts(): void {
    document.documentElement.lang = this.uiLanguage;
    if (!this.started) return;
    const tooltip = this.hotkeyRegistered
      ? `Tessarin • ${formatHotkey(this.currentHotkey, this.texts)}`
      : 'Tessarin';
    invoke('update_tray', { show: this.texts.open, quit: this.texts.exit, tooltip }).catch(
      (error: unknown) => this.showToast(error),
    );
  }

  /** Stops the page's timers when the root component goes away. */
  destroy(): void {
    clearInterval(this.#clockTimer);
    clearTimeout(this.#toastTimer);
  }
}
