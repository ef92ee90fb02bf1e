// State and actions of the editor for shortcuts, groups and pages, the running-program list
// opened from it and the removal confirmation. The launcher state owns one instance, which
// works on the layout and the page's shared actions through it.

import { tick } from 'svelte';
import { invoke, openDialog } from './bridge';
import {
  canRemove,
  clickModeOf,
  filterPrograms,
  nameAfterBrowse,
  shortcutFromEditor,
  sortPrograms,
  type ClickMode,
  type EditorKind,
  type RunningProgram,
} from './editorRules';
import { clearSlot, newGroup, placeItem, removeGroup, type Page } from './layout';
import type { Launcher } from './launcher.svelte';

export interface PendingRemoval {
  page: Page | null;
  group: number;
  slot?: number;
}

export class EditorDialogs {
  editorKind = $state<EditorKind>('shortcut');
  editorEditing = $state(false);
  editorName = $state('');
  /** The name the editor last filled in itself; it sets the name field's limit. */
  filledName = $state('');
  editorPath = $state('');
  editorGroup = $state(-1);
  editorSlot = $state(-1);
  editorPage = $state<Page | null>(null);
  clickMode = $state<ClickMode>('default');
  editorDialog = $state<HTMLDialogElement>();
  nameInput = $state<HTMLInputElement>();

  programList = $state<RunningProgram[]>([]);
  programSearch = $state('');
  programListError = $state('');
  scanningPrograms = $state(false);
  programListSeq = 0;
  programsDialog = $state<HTMLDialogElement>();
  programSearchInput = $state<HTMLInputElement>();

  pendingRemoval = $state<PendingRemoval>({ page: null, group: -1 });
  dontAskChecked = $state(false);
  removeDialog = $state<HTMLDialogElement>();

  readonly #app: Launcher;

  constructor(app: Launcher) {
    this.#app = app;
  }

  get canRemove(): boolean {
    return canRemove(this.editorKind, this.#app.pages, this.#app.currentPage);
  }

  get filteredPrograms(): RunningProgram[] {
    return filterPrograms(this.programList, this.programSearch);
  }

  // ---- editor ------------------------------------------------------------------------------

  openEditor(kind: EditorKind, group = -1, slot = -1, editing = false, page?: Page): void {
    const app = this.#app;
    const editorPage = page ?? app.currentPage;
    this.editorPage = editorPage;
    this.editorKind = kind;
    this.editorGroup = group;
    this.editorSlot = slot;
    const item = kind === 'shortcut' ? (editorPage.groups[group]?.slots[slot] ?? null) : null;
    this.editorEditing = kind === 'shortcut' ? item !== null : editing;
    if (!this.editorEditing) this.editorName = '';
    else if (kind === 'page') this.editorName = app.currentPage.name;
    else if (kind === 'group') this.editorName = app.currentPage.groups[group]?.name ?? '';
    else this.editorName = item?.name ?? '';
    this.filledName = this.editorName;
    this.editorPath = item?.path ?? '';
    this.clickMode = clickModeOf(item);
    this.editorDialog?.showModal();
    void this.#focusName();
  }

  async #focusName(): Promise<void> {
    await tick();
    this.nameInput?.focus();
    this.nameInput?.select();
  }

  closeEditor(): void {
    if (this.editorDialog?.open) this.editorDialog.close();
  }

  async browseForPath(directory: boolean): Promise<void> {
    try {
      const path = await openDialog({ directory, multiple: false });
      if (path === null || !this.editorDialog?.open) return;
      this.editorName = this.filledName = nameAfterBrowse(this.editorName, this.editorPath, path);
      this.editorPath = path;
    } catch (error) {
      this.#app.showToast(error);
    }
  }

  submitEditor(event: Event): void {
    event.preventDefault();
    const app = this.#app;
    const name = this.editorName.trim();
    if (name === '') return;
    if (this.editorKind === 'page') {
      if (this.editorEditing) {
        app.currentPage.name = name;
        delete app.currentPage.defaultName;
      } else {
        const group = newGroup(app.texts.favorites);
        group.defaultName = 'favorites';
        app.pages.push({ name, groups: [group] });
        app.currentPageIndex = app.pages.length - 1;
      }
    } else if (this.editorKind === 'group') {
      const group = app.currentPage.groups[this.editorGroup];
      if (this.editorEditing && group) {
        group.name = name;
        delete group.defaultName;
      } else if (!this.editorEditing) {
        app.currentPage.groups.push(newGroup(name));
      }
    } else {
      if (this.editorPath.trim() === '') return;
      const group = this.editorPage?.groups[this.editorGroup];
      if (!group) return;
      const record = shortcutFromEditor(name, this.editorPath, this.clickMode);
      if (this.editorEditing) group.slots[this.editorSlot] = record;
      else placeItem(group, record, this.editorSlot);
    }
    app.saveLayout();
    this.closeEditor();
    app.resetTransientState();
  }

  removeFromEditor(): void {
    if (!this.canRemove) return;
    const app = this.#app;
    if (this.editorKind === 'page') {
      app.pages.splice(app.currentPageIndex, 1);
      app.currentPageIndex = 0;
      app.saveLayout();
      this.closeEditor();
      return;
    }
    const slot = this.editorKind === 'shortcut' ? this.editorSlot : undefined;
    this.requestRemoval(this.editorGroup, slot, this.editorPage ?? undefined);
  }

  // ---- program list ------------------------------------------------------------------------

  async openProgramsDialog(): Promise<void> {
    this.programListSeq += 1;
    const seq = this.programListSeq;
    this.programSearch = '';
    this.programListError = '';
    this.programList = [];
    this.scanningPrograms = true;
    this.programsDialog?.showModal();
    this.programSearchInput?.focus();
    try {
      const answer = await invoke<RunningProgram[]>('running_programs');
      if (seq === this.programListSeq && this.programsDialog?.open) {
        this.programList = sortPrograms(answer);
        for (const program of this.programList) this.#app.requestIcon(program.path);
      }
    } catch {
      if (seq === this.programListSeq) this.programListError = this.#app.texts.programError;
    } finally {
      if (seq === this.programListSeq) this.scanningPrograms = false;
    }
  }

  closePrograms(): void {
    if (this.programsDialog?.open) this.programsDialog.close();
  }

  pickProgram(program: RunningProgram): void {
    this.editorPath = program.path;
    this.editorName = this.filledName = program.name;
    this.closePrograms();
    void this.#focusName();
  }

  onProgramSearchKeyDown(event: KeyboardEvent): void {
    if (event.key !== 'Enter') return;
    const first = this.filteredPrograms[0];
    if (!first) return;
    event.preventDefault();
    this.pickProgram(first);
  }

  // ---- removal -----------------------------------------------------------------------------

  requestRemoval(group: number, slot?: number, page?: Page): void {
    const app = this.#app;
    const target = page ?? app.currentPage;
    if (app.suppressClick) return;
    if (slot === undefined && target.groups.length <= 1) return;
    this.pendingRemoval = slot === undefined ? { page: target, group } : { page: target, group, slot };
    this.dontAskChecked = false;
    if (app.skipRemovalConfirmation) {
      this.confirmRemoval();
      return;
    }
    this.removeDialog?.showModal();
  }

  confirmRemoval(): void {
    const app = this.#app;
    const { page, group, slot } = this.pendingRemoval;
    if (!page) return;
    const removed = slot === undefined ? removeGroup(page, group) : clearSlot(page, group, slot);
    if (!removed) return;
    if (this.removeDialog?.open && this.dontAskChecked) app.setSkipRemovalConfirmation(true);
    this.closeRemoval();
    this.closeEditor();
    app.saveLayout();
    app.resetTransientState();
  }

  closeRemoval(): void {
    if (this.removeDialog?.open) this.removeDialog.close();
  }

  /** Whether one of these dialogs keeps the layout from changing under it. */
  get anyOpen(): boolean {
    // The elements know at once; their close events come a task later.
    return this.editorDialog?.open === true || this.removeDialog?.open === true;
  }
}
