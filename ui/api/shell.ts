// Shell operations the front end uses.

import { invokeCommand } from './transport';

export interface FileFilter {
  name: string;
  extensions: string[];
}

// The native open dialog: null when cancelled, one path, or a list when multiple is true.
export function openFileDialog(options: { multiple: boolean; filters: FileFilter[] }): Promise<string | string[] | null> {
  return invokeCommand('plugin:dialog|open', { options });
}

export function openUrl(url: string): Promise<void> {
  return invokeCommand('plugin:opener|open_url', { url });
}

export function openPath(path: string): Promise<void> {
  return invokeCommand('plugin:opener|open_path', { path });
}

export function appVersion(): Promise<string> {
  return invokeCommand('plugin:app|version');
}
