// The Records data, held by the shell for the whole run so that the list, the analyses still
// running, their failures, the declarations and the filter survive switching views.

import { useCallback, useMemo, useRef, useState } from 'react';

import {
  analyzeAudio,
  analyzeImage,
  analyzeVideo,
  getAllAttestations,
  getAuditCount,
  getAuditEntries,
  type AnalysisResult,
  type Attestation,
  type AuditEntry,
  type FileType,
} from '../api/commands';
import { errorMessage } from '../api/errors';
import { createLatest, type Latest } from '../api/latest';
import { asksForSetup, initialFilter, type RecordsFilter } from './recordsModel';

export const RECORDS_LIMIT = 200;

export interface RecordsData {
  entries: AuditEntry[];
  loading: boolean;
  analyzingIds: ReadonlySet<number>;
  analysisErrors: ReadonlyMap<number, string>;
  attestationsByEntry: ReadonlyMap<number, readonly Attestation[]>;
  showSetupPanel: boolean;
  filter: RecordsFilter;
  setFilter: (filter: RecordsFilter) => void;
  dismissSetupPanel: () => void;
  // Loads the entries and the declarations again.
  reload: () => void;
  // Puts an entry made elsewhere (a saved assessment) first in the list.
  prependEntry: (entry: AuditEntry) => void;
  appendAttestation: (attestation: Attestation) => void;
  // Puts a newly recorded entry first and starts the analysis of its type.
  recordAndAnalyse: (entry: AuditEntry) => void;
}

const analysers: Partial<Record<FileType, (entryId: number) => Promise<AnalysisResult>>> = {
  image: analyzeImage,
  audio: analyzeAudio,
  video: analyzeVideo,
};

function withItem<T>(set: ReadonlySet<T>, item: T): Set<T> {
  const next = new Set(set);
  next.add(item);
  return next;
}

function withoutItem<T>(set: ReadonlySet<T>, item: T): Set<T> {
  const next = new Set(set);
  next.delete(item);
  return next;
}

function useStableLatest(): Latest {
  const ref = useRef<Latest | null>(null);
  if (ref.current === null) ref.current = createLatest();
  return ref.current;
}

// Nothing is loaded until the shell calls `reload` (at its start and on every switch to Records).
export function useRecordsData(): RecordsData {
  const [entries, setEntries] = useState<AuditEntry[]>([]);
  const [loading, setLoading] = useState(true);
  const [analyzingIds, setAnalyzingIds] = useState<ReadonlySet<number>>(() => new Set());
  const [analysisErrors, setAnalysisErrors] = useState<ReadonlyMap<number, string>>(() => new Map());
  const [attestationsByEntry, setAttestationsByEntry] = useState<ReadonlyMap<number, readonly Attestation[]>>(
    () => new Map(),
  );
  const [showSetupPanel, setShowSetupPanel] = useState(false);
  const [filter, setFilter] = useState<RecordsFilter>(initialFilter);
  // Loads overlap when the view is visited twice in quick succession; the older reply is dropped.
  // The guards live as long as the shell, so nothing cancels them.
  const entriesLatest = useStableLatest();
  const attestationsLatest = useStableLatest();

  const loadRecords = useCallback(() => {
    const token = entriesLatest.begin();
    Promise.all([getAuditEntries(RECORDS_LIMIT), getAuditCount()])
      .then(
        ([list]) => {
          if (entriesLatest.isLatest(token)) setEntries(list);
        },
        (e: unknown) => console.error('Failed to load audit data:', e),
      )
      .finally(() => {
        if (entriesLatest.isLatest(token)) setLoading(false);
      });
  }, [entriesLatest]);

  const loadAttestationMap = useCallback(() => {
    const token = attestationsLatest.begin();
    getAllAttestations().then(
      (list) => {
        if (!attestationsLatest.isLatest(token)) return;
        const map = new Map<number, Attestation[]>();
        for (const a of list) {
          const held = map.get(a.linkedEntryId);
          if (held) held.push(a);
          else map.set(a.linkedEntryId, [a]);
        }
        setAttestationsByEntry(map);
      },
      (e: unknown) => console.error('Failed to load attestations:', e),
    );
  }, [attestationsLatest]);

  const reload = useCallback(() => {
    loadRecords();
    loadAttestationMap();
  }, [loadRecords, loadAttestationMap]);

  const prependEntry = useCallback((entry: AuditEntry) => {
    setEntries((list) => [entry, ...list.filter((e) => e.id !== entry.id)]);
  }, []);

  const appendAttestation = useCallback((attestation: Attestation) => {
    setAttestationsByEntry((map) => {
      const next = new Map(map);
      next.set(attestation.linkedEntryId, [...(map.get(attestation.linkedEntryId) ?? []), attestation]);
      return next;
    });
  }, []);

  const recordAndAnalyse = useCallback(
    (entry: AuditEntry) => {
      prependEntry(entry);
      const analyse = analysers[entry.fileType];
      if (!analyse) return;
      const id = entry.id;
      setAnalyzingIds((ids) => withItem(ids, id));
      analyse(id)
        .then(
          (analysis) => setEntries((list) => list.map((e) => (e.id === id ? { ...e, analysis } : e))),
          (e: unknown) => {
            const text = errorMessage(e);
            if (asksForSetup(text)) setShowSetupPanel(true);
            setAnalysisErrors((map) => new Map(map).set(id, text));
            console.error(`Analysis failed for entry ${id}:`, e);
          },
        )
        .finally(() => setAnalyzingIds((ids) => withoutItem(ids, id)));
    },
    [prependEntry],
  );

  const dismissSetupPanel = useCallback(() => setShowSetupPanel(false), []);

  return useMemo(
    () => ({
      entries,
      loading,
      analyzingIds,
      analysisErrors,
      attestationsByEntry,
      showSetupPanel,
      filter,
      setFilter,
      dismissSetupPanel,
      reload,
      prependEntry,
      appendAttestation,
      recordAndAnalyse,
    }),
    [
      entries,
      loading,
      analyzingIds,
      analysisErrors,
      attestationsByEntry,
      showSetupPanel,
      filter,
      dismissSetupPanel,
      reload,
      prependEntry,
      appendAttestation,
      recordAndAnalyse,
    ],
  );
}
