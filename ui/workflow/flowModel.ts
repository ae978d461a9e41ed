// Pure pieces of the guided flow: its steps, the picker's file types, file names, the file
// card's meta line, verdict presentation and the declaration reason's length rule.

import type { AttestationKind, FilePreview, Verdict, WorkflowState, WorkflowStep } from '../api/commands';

export const flowSteps: readonly { id: WorkflowStep; number: string; labelKey: string }[] = [
  { id: 'analyze', number: '01', labelKey: 'workflow.stepAnalyze' },
  { id: 'attest', number: '02', labelKey: 'workflow.stepConfirm' },
  { id: 'disclose', number: '03', labelKey: 'workflow.stepDisclose' },
  { id: 'stamp', number: '04', labelKey: 'workflow.stepStamp' },
  { id: 'publishPrep', number: '05', labelKey: 'workflow.stepReady' },
];

export const mediaExtensions: readonly string[] = [
  'jpg', 'jpeg', 'png', 'gif', 'webp', 'bmp', 'tiff', 'tif', 'heic', 'avif',
  'mp3', 'wav', 'flac', 'aac', 'ogg', 'm4a', 'opus',
  'mp4', 'mov', 'avi', 'mkv', 'webm', 'm4v',
];

// The picker's reply as a list: nothing when cancelled.
export function pickedPaths(picked: string | string[] | null | undefined): string[] {
  if (picked === null || picked === undefined) return [];
  return typeof picked === 'string' ? [picked] : picked;
}

// The last path segment, backslashes counting as slashes.
export function fileNameOf(path: string): string {
  const parts = path.replace(/\\/g, '/').split('/');
  return parts[parts.length - 1];
}

export function typeLabel(name: string): string {
  const dot = name.lastIndexOf('.');
  if (dot < 0) return name.toUpperCase();
  const ext = name.slice(dot + 1).toLowerCase();
  if (ext === 'jpg' || ext === 'jpeg') return 'JPEG';
  if (ext === 'tif' || ext === 'tiff') return 'TIFF';
  return ext.toUpperCase();
}

const MB = 1_048_576;

// Whole-number arithmetic, so that halves round up exactly.
export function sizeLabel(sizeBytes: number): string {
  if (sizeBytes >= MB) {
    const tenths = Math.floor((sizeBytes * 10 + MB / 2) / MB);
    return `${Math.floor(tenths / 10)}.${tenths % 10} MB`;
  }
  return `${Math.max(1, Math.floor((sizeBytes + 512) / 1024))} KB`;
}

export function fileMetaLine(name: string, preview: FilePreview | null | undefined): string {
  const label = typeLabel(name);
  if (!preview) return label;
  let line = `${label} · ${sizeLabel(preview.sizeBytes)}`;
  if (preview.width && preview.height) line += ` · ${preview.width} × ${preview.height}`;
  return line;
}

export const REASON_MAX = 500;

// The first `max` UTF-16 code units, one fewer when the cut would split a surrogate pair.
export function cutReason(text: string, max: number = REASON_MAX): string {
  if (text.length <= max) return text;
  let end = max;
  const last = text.charCodeAt(end - 1);
  const next = text.charCodeAt(end);
  if (last >= 0xd800 && last <= 0xdbff && next >= 0xdc00 && next <= 0xdfff) end -= 1;
  return text.slice(0, end);
}

export interface VerdictLook {
  labelKey: string;
  gauge: number | null;
  classKey: string;
}

export const verdictLooks: Record<Verdict, VerdictLook> = {
  likelyauthentic: { labelKey: 'verdict.likelyAuthentic', gauge: 0, classKey: 'workflow.classAuthentic' },
  leansauthentic: { labelKey: 'verdict.leansAuthentic', gauge: 1, classKey: 'workflow.classAuthentic' },
  inconclusive: { labelKey: 'verdict.inconclusive', gauge: 2, classKey: 'workflow.classInconclusive' },
  leansai: { labelKey: 'verdict.leansAi', gauge: 3, classKey: 'workflow.classAi' },
  likelyai: { labelKey: 'verdict.likelyAi', gauge: 4, classKey: 'workflow.classAi' },
  partialai: { labelKey: 'verdict.partialAi', gauge: null, classKey: 'workflow.classPartly' },
};

// The look of a verdict name as the back end sends it; unknown names give none.
export function verdictLook(verdict: string | null | undefined): VerdictLook | null {
  return verdict && Object.hasOwn(verdictLooks, verdict) ? verdictLooks[verdict as Verdict] : null;
}

// The analysis failed because a model or the media tool is missing, not because of the file.
export function analysisNotSetUp(state: WorkflowState): boolean {
  const step = state.steps?.analyze;
  if (!step || step.state !== 'failed') return false;
  const reason = step.reason.toLowerCase();
  const names = reason.includes('model') || reason.includes('ffmpeg');
  const missing = reason.includes('not found') || reason.includes('not installed');
  return names && missing;
}

export const attestationOptions: readonly { kind: AttestationKind; titleKey: string; subKey: string }[] = [
  { kind: 'confirm', titleKey: 'attestation.optionConfirm', subKey: 'workflow.recordSaysConfirm' },
  { kind: 'correctToAi', titleKey: 'workflow.optionCorrectToAi', subKey: 'workflow.recordSaysAi' },
  { kind: 'correctToAuthentic', titleKey: 'workflow.optionCorrectToAuthentic', subKey: 'workflow.recordSaysAuthentic' },
  { kind: 'annotate', titleKey: 'workflow.optionAnnotate', subKey: 'workflow.recordSaysPartly' },
];
