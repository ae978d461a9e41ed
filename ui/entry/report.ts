// Writing a signed PDF report: the scope as screens describe it, the scope as the back end
// reads it, and opening the written file.

import { generatePdfReport as generatePdfReportCommand, type FileType, type ReportScope } from '../api/commands';
import { openPath } from '../api/shell';
import type { LanguageCode } from '../i18n/translate';

export type ReportRequest =
  | { kind: 'singleEntry'; entryId: number }
  | { kind: 'range'; fromUnix: number; toUnix: number; typeFilter?: FileType | null };

// The back end reads the keys inside the scope in snake_case.
export function toReportScope(scope: ReportRequest): ReportScope {
  if (scope.kind === 'singleEntry') return { kind: 'singleEntry', entry_id: scope.entryId };
  return { kind: 'range', from_unix: scope.fromUnix, to_unix: scope.toUnix, type_filter: scope.typeFilter ?? null };
}

// Writes the report and returns its path. The file is then handed to the system's default
// application; whether that works does not matter. A failure to write the report is the caller's.
export async function generatePdfReport(scope: ReportRequest, language: LanguageCode): Promise<string> {
  const path = await generatePdfReportCommand(toReportScope(scope), language);
  // not awaited: an opener that never answers must not hold the caller
  openPath(path).catch(() => {});
  return path;
}
