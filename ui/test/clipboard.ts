// A stand-in system clipboard for jsdom, which has none.

export function setClipboard(writeText: (text: string) => Promise<void>) {
  Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
}

export function removeClipboard() {
  delete (navigator as { clipboard?: unknown }).clipboard;
}
