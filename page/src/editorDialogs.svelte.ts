// State and actions of the editor for shortcuts, groups and pages, the running-program list
// opened from it and the removal confirmation. The root component owns one instance and hands
// it the layout and the page's shared actions through the host object.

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
import type { Messages } from './messages';

export interface EditorHost {
  readonly texts: Messages;
  readonly pages: Page[];
  currentPageIndex: number;
  readonly currentPage: Page;
  readonly suppressClick: boolean;
  readonly skipRemovalConfirmation: boolean;
  setSkipRemovalConfirmation(on: boolean): void;
  saveLayout(): void;
  resetTransientState(): void;
  showToast(message: unknown): void;
  requestIcon(path: string): void;
}

export interface PendingRemoval {
  page: Page | null;
  group: number;
  slot?: number;
}

export class EditorDialogs {
  editorKind = $state<EditorKind>('shortcut');
  editorEditing = $state(false);
  editorName = $state('');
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

  readonly #host: EditorHost;

  constructor(host: EditorHost) {
    this.#host = host;
  }

  get canRemove(): boolean {
    return canRemove(this.editorKind, this.#host.pages, this.#host.currentPage);
  }

  get filteredPrograms(): RunningProgram[] {
    return filterPrograms(this.programList, this.programSearch);
  }

  // ---- editor ------------------------------------------------------------------------------

  openEditor(kind: EditorKind, group = -1, slot = -1, editing = false, page?: Page): void {
    const host = this.#host;
    const editorPage = page ?? host.currentPage;
    this.editorPage = editorPage;
    this.editorKind = kind;
    this.editorGroup = group;
    this.editorSlot = slot;
    const item = kind === 'shortcut' ? (editorPage.groups[group]?.slots[slot] ?? null) : null;
    this.editorEditing = kind === 'shortcut' ? item !== null : editing;
    if (!this.editorEditing) this.editorName = '';
    else if (kind === 'page') this.editorName = host.currentPage.name;
    else if (kind === 'group') this.editorName = host.currentPage.groups[group]?.name ?? '';
    else this.editorName = item?.name ?? '';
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
      this.editorName = nameAfterBrowse(this.editorName, this.editorPath, path);
      this.editorPath = path;
    } catch (error) {
      this.#host.showToast(error);
    }
  }

  submitEditor(event: Event): void {
    event.preventDefault();
    const host = this.#host;
    const name = this.editorName.trim();
    if (name === '') return;
    if (this.editorKind === 'page') {
      if (this.editorEditing) {
        host.currentPage.name = name;
        delete host.currentPage.defaultName;
      } else {
        const group = newGroup(host.texts.favorites);
        group.defaultName = 'favorites';
        host.pages.push({ name, groups: [group] });
        host.currentPageIndex = host.pages.length - 1;
      }
    } else if (this.editorKind === 'group') {
      const group = host.currentPage.groups[this.editorGroup];
      if (this.editorEditing && group) {
        group.name = name;
        delete group.defaultName;
      } else if (!this.editorEditing) {
        host.currentPage.groups.push(newGroup(name));
      }
    } else {
      if (this.editorPath.trim() === '') return;
      const group = this.editorPage?.groups[this.editorGroup];
      if (!group) return;
      const record = shortcutFromEditor(name, this.editorPath, this.clickMode);
      if (this.editorEditing) group.slots[this.editorSlot] = record;
      else placeItem(group, record, this.editorSlot);
    }
    host.saveLayout();
    this.closeEditor();
    host.resetTransientState();
  }

  removeFromEditor(): void {
    if (!this.canRemove) return;
    const host = this.#host;
    if (this.editorKind === 'page') {
      host.pages.splice(host.currentPageIndex, 1);
      host.currentPageIndex = 0;
      host.saveLayout();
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
        for (const program of this.programList) this.#host.requestIcon(program.path);
      }
    } catch {
      if (seq === this.programListSeq) this.programListError = this.#host.texts.programError;
    } finally {
      if (seq === this.programListSeq) this.scanningPrograms = false;
    }
  }

  closePrograms(): void {
    if (this.programsDialog?.open) this.programsDialog.close();
  }

  pickProgram(program: RunningProgram): void {
    this.editorPath = program.path;
    this.editorName = program.name;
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
    const host = this.#host;
    const target = page ?? host.currentPage;
    if (host.suppressClick) return;
    if (slot === undefined && target.groups.length <= 1) return;
    this.pendingRemoval = slot === undefined ? { page: target, group } : { page: target, group, slot };
    this.dontAskChecked = false;
    if (host.skipRemovalConfirmation) {
      this.confirmRemoval();
      return;
    }
    this.removeDialog?.showModal();
  }

  confirmRemoval(): void {
    const host = this.#host;
    const { page, group, slot } = this.pendingRemoval;
    if (!page) return;
    const removed = slot === undefined ? removeGroup(page, group) : clearSlot(page, group, slot);
    if (!removed) return;
    if (this.removeDialog?.open && this.dontAskChecked) host.setSkipRemovalConfirmation(true);
    this.closeRemoval();
    this.closeEditor();
    host.saveLayout();
    host.resetTransientState();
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
