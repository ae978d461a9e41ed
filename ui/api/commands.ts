// The program's commands as the front end calls them: one typed wrapper per command, the
// reply types as the back end writes them, and the table of argument keys each command sends.

import type { LanguageCode } from '../i18n/translate';
import { invokeCommand } from './transport';

// ---- Replies ---------------------------------------------------------------------------

export type FileType = 'image' | 'audio' | 'video' | 'other' | 'assessment' | 'stamp' | 'attestation';
export type EntryStatus = 'recorded' | 'analyzed' | 'falsepositive';
export type Verdict = 'likelyai' | 'likelyauthentic' | 'inconclusive' | 'leansai' | 'leansauthentic' | 'partialai';

// Decimal numbers are 32-bit values on the back end; one that is not finite arrives as null.
export type Float = number | null;

export type MediaMetadata =
  | { kind: 'image' }
  | { kind: 'audio'; durationSeconds: Float; analyzedSeconds: Float; windowsAnalyzed: number; sampleRate: number }
  | {
      kind: 'video';
      durationSeconds: Float;
      framesAnalyzed: number;
      framesPerSecondExtracted: Float;
      frameScores: Float[];
    };

export interface AnalysisResult {
  modelName: string;
  modelVersion: string;
  aiProbability: Float;
  authenticProbability: Float;
  verdict: Verdict;
  inferenceMs: number;
  note: string | null;
  metadata: MediaMetadata;
}

export interface AuditEntry {
  id: number;
  fileName: string;
  filePath: string;
  fileSize: number;
  fileType: FileType;
  sha256: string;
  timestamp: string; // RFC 3339, UTC
  status: EntryStatus;
  prevHash: string | null;
  chainHash: string;
  analysis: AnalysisResult | null;
}

export type AttestationKind = 'confirm' | 'correctToAi' | 'correctToAuthentic' | 'annotate';

export interface Attestation {
  id: number;
  linkedEntryId: number;
  kind: AttestationKind;
  reason: string | null;
  signerPublicKeyHex: string;
  signatureHex: string;
  createdAt: number; // Unix seconds
}

export interface FilePreview {
  sizeBytes: number;
  width: number | null;
  height: number | null;
  thumbnail: string | null; // a PNG data: address
}

export interface GeneratedIdentity {
  publicKeyHex: string;
  mnemonic: string;
}

export interface ManifestSummary {
  manifestId: string;
  embeddedAssertions: string[];
  signatureAlgorithm: string;
}

export interface StampResult {
  outputPath: string;
  auditEventId: number;
  manifestSummary: ManifestSummary;
}

export type DisclosurePlatform = 'instagramCaption' | 'youtubeDescription' | 'podcastShowNotes' | 'generic';

export interface PlatformDisclosure {
  platform: DisclosurePlatform;
  captionText: string;
  characterCount: number;
  explanation: string;
  spoken: string | null;
}

export interface DisclosureSet {
  verdict: Verdict | 'pending' | 'assessment';
  language: string;
  platforms: PlatformDisclosure[]; // four items or none
  authenticNote: string | null;
  attestationNote: string | null;
}

// What a report covers; the inner keys are snake_case.
export type ReportScope =
  | { kind: 'singleEntry'; entry_id: number }
  | { kind: 'range'; from_unix: number; to_unix: number; type_filter: FileType | null };

export type EffectiveVerdict =
  | { source: 'model'; verdict: Verdict }
  | { source: 'human'; model: Verdict; human: Verdict; attestationId: number }
  | { source: 'humanOnly'; human: Verdict; attestationId: number };

export type WorkflowStep = 'analyze' | 'attest' | 'disclose' | 'stamp' | 'publishPrep';

export type StepStatus =
  | { state: 'pending' }
  | { state: 'inProgress' }
  | { state: 'complete' }
  | { state: 'failed'; reason: string }
  | { state: 'skipped'; reason: string };

export interface WorkflowState {
  workflowId: string;
  filePath: string;
  currentStep: WorkflowStep;
  steps: Record<WorkflowStep, StepStatus>;
  auditEntryId: number | null;
  analysisFailed: boolean;
  effectiveVerdict: EffectiveVerdict | null;
  disclosureSet: DisclosureSet | null;
  selectedPlatform: string | null;
  stampedPath: string | null;
  auditShortId: string | null;
  analysisVerdict: Verdict | null;
  analysisModel: string | null;
}

export interface SetupItemStatus {
  id: string;
  installed: boolean;
  size: number;
  partial: number;
  installable: boolean; // false while the item's download cannot be verified
}

export interface SetupStatus {
  items: SetupItemStatus[];
  ready: boolean;
  image_ready: boolean;
  audio_ready: boolean;
  video_ready: boolean;
  missing_bytes: number;
  total_bytes: number;
  free_bytes: number;
}

export type SetupRunState = 'idle' | 'running' | 'done' | 'failed' | 'cancelled';
export type SetupPhase = 'pending' | 'downloading' | 'verifying' | 'extracting' | 'done' | 'failed';

export interface SetupItemProgress {
  id: string;
  phase: SetupPhase;
  done: number;
  total: number;
}

export interface SetupFailure {
  code: 'disk-full' | 'network' | `http-${number}` | 'hash-mismatch' | 'io' | 'extract' | 'no-digest';
  item: string; // "" when the failure belongs to no item
  needed: number;
  free: number;
}

export interface SetupProgress {
  state: SetupRunState;
  items: SetupItemProgress[];
  error: SetupFailure | null;
}

export interface PublishResult {
  id: string;
  url: string;
  stored: boolean;
}

export interface ClaimResult {
  handle: string;
  url: string;
  claimed_at: string;
}

// ---- The command table -----------------------------------------------------------------

// Every command the front end sends, with exactly the argument keys it sends.
export const frontEndCommands = {
  scan_file: ['filePath'],
  get_audit_entries: ['limit'],
  get_audit_count: [],
  get_total_scan_count: [],
  save_assessment: ['answersJson', 'assessmentText'],
  get_app_setting: ['key'],
  set_app_setting: ['key', 'value'],
  file_preview: ['filePath'],
  reveal_in_folder: ['path'],
  identity_exists: [],
  generate_identity: [],
  get_public_key: [],
  reveal_mnemonic: [],
  certificate_exists: [],
  generate_certificate: [],
  create_attestation: ['entryId', 'kind', 'reason'],
  get_attestations_for_entry: ['entryId'],
  get_all_attestations: [],
  analyze_image: ['entryId'],
  analyze_audio: ['entryId'],
  analyze_video: ['entryId'],
  stamp_audit_entry: ['entryId'],
  check_has_stamp: ['entryId'],
  generate_disclosures_for_entry: ['entryId', 'language'],
  generate_pdf_report: ['scope', 'language'],
  workflow_start: ['filePath'],
  workflow_submit_attestation: ['workflowId', 'kind', 'reason'],
  workflow_select_disclosure: ['workflowId', 'platform'],
  workflow_stamp: ['workflowId'],
  workflow_skip_stamp: ['workflowId'],
  setup_status: [],
  setup_progress: [],
  setup_start: ['clean'],
  setup_cancel: [],
  fetch_update_manifest: [],
  publish_to_network: ['entryId'],
  get_published_entry_ids: [],
  claim_handle: ['handle'],
} as const satisfies Record<string, readonly string[]>;

export type CommandName = keyof typeof frontEndCommands;

interface Replies {
  scan_file: AuditEntry;
  get_audit_entries: AuditEntry[];
  get_audit_count: number;
  get_total_scan_count: number;
  save_assessment: AuditEntry;
  get_app_setting: string | null;
  set_app_setting: void;
  file_preview: FilePreview;
  reveal_in_folder: void;
  identity_exists: boolean;
  generate_identity: GeneratedIdentity;
  get_public_key: string;
  reveal_mnemonic: string;
  certificate_exists: boolean;
  generate_certificate: void;
  create_attestation: Attestation;
  get_attestations_for_entry: Attestation[];
  get_all_attestations: Attestation[];
  analyze_image: AnalysisResult;
  analyze_audio: AnalysisResult;
  analyze_video: AnalysisResult;
  stamp_audit_entry: StampResult;
  check_has_stamp: boolean;
  generate_disclosures_for_entry: DisclosureSet;
  generate_pdf_report: string;
  workflow_start: WorkflowState;
  workflow_submit_attestation: WorkflowState;
  workflow_select_disclosure: WorkflowState;
  workflow_stamp: WorkflowState;
  workflow_skip_stamp: WorkflowState;
  setup_status: SetupStatus;
  setup_progress: SetupProgress;
  setup_start: void;
  setup_cancel: void;
  fetch_update_manifest: string;
  publish_to_network: PublishResult;
  get_published_entry_ids: number[];
  claim_handle: ClaimResult;
}

type ArgKeys<N extends CommandName> = (typeof frontEndCommands)[N][number];

// A command's argument object has exactly its table keys, none of them undefined (a value that
// is absent is sent as null); a command without keys takes no object.
type ArgsOf<N extends CommandName> = [ArgKeys<N>] extends [never] ? [] : [{ [K in ArgKeys<N>]: {} | null }];

function call<N extends CommandName>(name: N, ...args: ArgsOf<N>): Promise<Replies[N]> {
  return invokeCommand<Replies[N]>(name, args[0] ?? {});
}

// The declaration reason as sent: trimmed, or null when nothing is left.
function reasonValue(reason: string | null | undefined): string | null {
  const trimmed = (reason ?? '').trim();
  return trimmed === '' ? null : trimmed;
}

// ---- Wrappers --------------------------------------------------------------------------

export const scanFile = (filePath: string) => call('scan_file', { filePath });
export const getAuditEntries = (limit = 100) => call('get_audit_entries', { limit });
export const getAuditCount = () => call('get_audit_count');
export const getTotalScanCount = () => call('get_total_scan_count');
export const saveAssessment = (answersJson: string, assessmentText: string) =>
  call('save_assessment', { answersJson, assessmentText });
export const getAppSetting = (key: string) => call('get_app_setting', { key });
export const setAppSetting = (key: string, value: string) => call('set_app_setting', { key, value });
export const filePreview = (filePath: string) => call('file_preview', { filePath });
export const revealInFolder = (path: string) => call('reveal_in_folder', { path });

export const identityExists = () => call('identity_exists');
export const generateIdentity = () => call('generate_identity');
export const getPublicKey = () => call('get_public_key');
export const revealMnemonic = () => call('reveal_mnemonic');
export const certificateExists = () => call('certificate_exists');
export const generateCertificate = () => call('generate_certificate');

export const createAttestation = (entryId: number, kind: AttestationKind, reason?: string | null) =>
  call('create_attestation', { entryId, kind, reason: reasonValue(reason) });
export const getAttestationsForEntry = (entryId: number) => call('get_attestations_for_entry', { entryId });
export const getAllAttestations = () => call('get_all_attestations');

export const analyzeImage = (entryId: number) => call('analyze_image', { entryId });
export const analyzeAudio = (entryId: number) => call('analyze_audio', { entryId });
export const analyzeVideo = (entryId: number) => call('analyze_video', { entryId });

export const stampAuditEntry = (entryId: number) => call('stamp_audit_entry', { entryId });
export const checkHasStamp = (entryId: number) => call('check_has_stamp', { entryId });
export const generateDisclosuresForEntry = (entryId: number, language: LanguageCode) =>
  call('generate_disclosures_for_entry', { entryId, language });
export const generatePdfReport = (scope: ReportScope, language: LanguageCode) =>
  call('generate_pdf_report', { scope, language });

export const workflowStart = (filePath: string) => call('workflow_start', { filePath });
export const workflowSubmitAttestation = (workflowId: string, kind: AttestationKind, reason?: string | null) =>
  call('workflow_submit_attestation', { workflowId, kind, reason: reasonValue(reason) });
export const workflowSelectDisclosure = (workflowId: string, platform: DisclosurePlatform) =>
  call('workflow_select_disclosure', { workflowId, platform });
export const workflowStamp = (workflowId: string) => call('workflow_stamp', { workflowId });
export const workflowSkipStamp = (workflowId: string) => call('workflow_skip_stamp', { workflowId });

export const setupStatus = () => call('setup_status');
export const setupProgress = () => call('setup_progress');
export const setupStart = (clean: boolean) => call('setup_start', { clean });
export const setupCancel = () => call('setup_cancel');
export const fetchUpdateManifest = () => call('fetch_update_manifest');

export const publishToNetwork = (entryId: number) => call('publish_to_network', { entryId });
export const getPublishedEntryIds = () => call('get_published_entry_ids');
export const claimHandle = (handle: string) => call('claim_handle', { handle });
