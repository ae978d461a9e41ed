import { openFileDialog } from '../api/shell';
import type { Translate } from '../i18n/translate';
import { mediaExtensions, pickedPaths } from './flowModel';

// The native picker for media files; an empty list when it was closed without a choice.
export async function pickMediaFiles(t: Translate): Promise<string[]> {
  const picked = await openFileDialog({
    multiple: true,
    filters: [{ name: t('common.mediaFiles'), extensions: [...mediaExtensions] }],
  });
  return pickedPaths(picked);
}
