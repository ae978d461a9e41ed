import { useCallback, useEffect, useRef, useState } from 'react';

import { getPublishedEntryIds, type AuditEntry } from '../api/commands';
import { onPublished } from '../api/events';
import { useLatest } from '../api/latest';
import { useTranslation } from '../i18n/TranslationProvider';
import { SetupPanel } from '../setup';
import { SearchIcon } from './icons';
import { RecordRow } from './RecordRow';
import type { RecordsData } from './recordsData';
import { RecordsDropZone } from './RecordsDropZone';
import { applyRecordsFilter, latestDeclaration, type RecordsFilter, type SortKey } from './recordsModel';
import './records.css';

export interface RecordsViewProps {
  records: RecordsData;
  onOpenCalculator: () => void;
  onSelectEntry: (entry: AuditEntry) => void;
  onExport: () => void;
}

const sortOptions: readonly { key: SortKey; label: string }[] = [
  { key: 'newest', label: 'filter.sortNewest' },
  { key: 'oldest', label: 'filter.sortOldest' },
  { key: 'aiProbability', label: 'filter.sortAiHigh' },
];

export function RecordsFilterBar(props: { filter: RecordsFilter; onChange: (filter: RecordsFilter) => void }) {
  const { translate: t } = useTranslation();
  const { filter, onChange } = props;
  return (
    <div className="rfilter4">
      <label className="rfilter4-search">
        <SearchIcon />
        <input
          type="search"
          value={filter.searchQuery}
          placeholder={t('filter.placeholder')}
          aria-label={t('filter.placeholder')}
          onChange={(e) => onChange({ ...filter, searchQuery: e.target.value })}
        />
      </label>
      <select
        className="rfilter4-sort"
        value={filter.sortKey}
        onChange={(e) => onChange({ ...filter, sortKey: e.target.value as SortKey })}
      >
        {sortOptions.map((o) => (
          <option key={o.key} value={o.key}>
            {t(o.label)}
          </option>
        ))}
      </select>
    </div>
  );
}

// The ids of the published entries, asked for again when the number of rows changes and after
// every publication; only the reply to the latest request counts, and a failure keeps the set.
function usePublishedEntrySet(active: boolean, rowCount: number): ReadonlySet<number> {
  const [published, setPublished] = useState<ReadonlySet<number>>(() => new Set());
  const latest = useLatest();
  const activeNow = useRef(active);
  activeNow.current = active;

  const refresh = useCallback(() => {
    const token = latest.begin();
    getPublishedEntryIds().then(
      (ids) => {
        if (latest.isLatest(token)) setPublished(new Set(ids));
      },
      () => {},
    );
  }, [latest]);

  useEffect(() => {
    if (active) refresh();
  }, [active, rowCount, refresh]);

  useEffect(
    () =>
      onPublished(() => {
        if (activeNow.current) refresh();
      }),
    [refresh],
  );

  return published;
}

function PlaceholderRows() {
  return (
    <div className="recs4 recs4-loading" aria-hidden="true">
      {[0, 1, 2].map((i) => (
        <div key={i} className="rec4 rec4-ghost">
          <div className="rec4-thumb" />
          <div className="rec4-main">
            <span className="rec4-bar" />
            <span className="rec4-bar rec4-bar-short" />
          </div>
        </div>
      ))}
    </div>
  );
}

export function RecordsView({ records, onOpenCalculator, onSelectEntry, onExport }: RecordsViewProps) {
  const { translate: t } = useTranslation();
  const { entries, loading, filter } = records;
  const shown = applyRecordsFilter(entries, filter);
  const published = usePublishedEntrySet(!loading, shown.length);

  let list;
  if (loading) {
    list = <PlaceholderRows />;
  } else if (shown.length === 0) {
    list = (
      <div className="recs4-empty">
        <h2 className="recs4-empty-title">{t('audit.emptyTitle')}</h2>
        <p className="recs4-empty-body">{t('audit.emptyBody')}</p>
        <button type="button" className="btn4 btn-primary" onClick={onOpenCalculator}>
          {t('audit.runCheck')}
        </button>
      </div>
    );
  } else {
    list = (
      <div className="recs4" role="list">
        {shown.map((entry, position) => (
          <RecordRow
            key={entry.id}
            entry={entry}
            position={position}
            analyzing={records.analyzingIds.has(entry.id)}
            analysisError={records.analysisErrors.get(entry.id)}
            declaration={latestDeclaration(records.attestationsByEntry.get(entry.id))}
            published={published.has(entry.id)}
            onOpen={onSelectEntry}
          />
        ))}
      </div>
    );
  }

  return (
    <section className="recv4">
      <RecordsDropZone full={entries.length === 0} onRecorded={records.recordAndAnalyse} />
      {records.showSetupPanel && <SetupPanel variant="inline" onDismiss={records.dismissSetupPanel} />}
      <header className="recv4-head">
        <div className="hd4">
          <h1 className="title4">{t('nav.records')}</h1>
          <p className="recv4-sub">{t('audit.recordsSub')}</p>
        </div>
        <button type="button" className="btn4 recv4-export" onClick={onExport}>
          {t('audit.export')}
        </button>
      </header>
      {entries.length > 0 && <RecordsFilterBar filter={filter} onChange={records.setFilter} />}
      <div className="recv4-scroll">{list}</div>
    </section>
  );
}
