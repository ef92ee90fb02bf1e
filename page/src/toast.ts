// The toast is a manual popover in the top layer. A modal dialog opened after it would stack
// above it, backdrop and all, so each dialog that opens sends the toast back to the top.

/** Attachment of the toast element: shows it and keeps it above dialogs opened later. */
export function keepToastOnTop(toast: HTMLElement): () => void {
  toast.showPopover();
  const raise = (event: Event) => {
    if (!(event.target instanceof HTMLDialogElement) || !toast.matches(':popover-open')) return;
    if ((event as ToggleEvent).newState !== 'open') return;
    toast.hidePopover();
    toast.showPopover();
  };
  // Toggle events do not bubble; they are caught on their way down.
  document.addEventListener('toggle', raise, true);
  return () => document.removeEventListener('toggle', raise, true);
}
