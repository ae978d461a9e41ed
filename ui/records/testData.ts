// Small fixtures for the Records tests.

import type { AnalysisResult, Attestation, AttestationKind, AuditEntry, FileType, Verdict } from '../api/commands';
export { deferred } from '../test/async';

export function analysis(verdict: Verdict = 'likelyai', aiProbability: number | null = 0.9): AnalysisResult {
  return {
    modelName: 'image-check',
    modelVersion: '1',
    aiProbability,
    authenticProbability: aiProbability === null ? null : 1 - aiProbability,
    verdict,
    inferenceMs: 12,
    note: null,
    metadata: { kind: 'image' },
  };
}

export function entry(id: number, over: Partial<AuditEntry> & { fileType?: FileType } = {}): AuditEntry {
  const fileType = over.fileType ?? 'image';
  return {
    id,
    fileName: `file-${id}.jpg`,
    filePath: `C:\\media\\file-${id}.jpg`,
    fileSize: 1000,
    fileType,
    sha256: 'ab'.repeat(32),
    timestamp: '2025-06-15T11:00:00Z',
    status: 'recorded',
    prevHash: null,
    chainHash: 'cd'.repeat(32),
    analysis: null,
    ...over,
  };
}

export function attestation(id: number, linkedEntryId: number, kind: AttestationKind, createdAt: number): Attestation {
  return {
    id,
    linkedEntryId,
    kind,
    reason: null,
    signerPublicKeyHex: 'ef'.repeat(32),
    signatureHex: '01'.repeat(64),
    createdAt,
  };
}
