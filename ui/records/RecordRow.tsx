import { useEffect, useState, type KeyboardEvent } from 'react';

import type { Attestation, AuditEntry } from '../api/commands';
import { errorText } from '../api/errors';
import { useTranslation } from '../i18n/TranslationProvider';
import { TypeIcon } from './icons';
import { declarationClass, isMediaType, localizedEntryName } from './recordsModel';
import { RelativeTime } from './RelativeTime';
import { cachedThumbnail, loadThumbnail, type Thumbnail } from './thumbnails';

// Image rows below this position in the displayed order get a thumbnail.
export const THUMBNAIL_ROWS = 24;

export interface RecordStatusTagProps {
  entry: AuditEntry;
  analyzing: boolean;
  analysisError: string | undefined;
  declaration: Attestation | null;
}

// No font of the window has "ⓘ": it stays in the text, in a mark that draws it (records.css).
const INFO = 'ⓘ';
function WithInfoMark({ text }: { text: string }) {
  const at = text.indexOf(INFO);
  if (at < 0) return <>{text}</>;
  return (
    <>
      {text.slice(0, at)}
      <span className="rstat4-info" aria-hidden="true">
        {INFO}
      </span>
      {text.slice(at + INFO.length)}
    </>
  );
}

export function RecordStatusTag({ entry, analyzing, analysisError, declaration }: RecordStatusTagProps) {
  const { translate: t } = useTranslation();
  switch (entry.fileType) {
    case 'assessment':
      return <span className="rchip4">{t('audit.assessmentSaved')}</span>;
    case 'stamp':
      return <span className="rchip4">{t('audit.stampedBadge')}</span>;
    case 'attestation':
      return <span className="rchip4">{t('attestation.yourAttestationLabel')}</span>;
  }
  if (analyzing) {
    return (
      <span className="rstat4 rstat4-busy">
        <i className="rstat4-dot" aria-hidden="true" />
        {t('audit.analyzing')}
      </span>
    );
  }
  if (analysisError !== undefined) {
    return (
      <span className="rstat4 rstat4-failed" title={errorText(analysisError, t)}>
        <WithInfoMark text={t('audit.analysisFailed')} />
      </span>
    );
  }
  if (declaration) {
    const shown = declarationClass(declaration, entry.analysis);
    return (
      <span className={`rtag ${shown.className}`} data-testid="rec-tag-declared" title={t('attestation.authoritativeNote')}>
        {t(shown.key)}
      </span>
    );
  }
  if (entry.analysis) {
    return (
      <span className="rtag tag-neutral" data-testid="rec-tag-check-only">
        {t('audit.tagCheckOnly')}
      </span>
    );
  }
  return <span className="rstat4">—</span>;
}

// A thumbnail for the first image rows, else the icon of the entry's type.
export function RecordThumbnail(props: { entry: AuditEntry; wanted: boolean }) {
  const { entry, wanted } = props;
  const path = entry.filePath;
  const [thumbnail, setThumbnail] = useState<Thumbnail | undefined>(() => cachedThumbnail(path));

  useEffect(() => {
    if (!wanted || path === '') return;
    const known = cachedThumbnail(path);
    if (known !== undefined) {
      setThumbnail(known);
      return;
    }
    let shown = true;
    void loadThumbnail(path).then((value) => {
      if (shown) setThumbnail(value);
    });
    return () => {
      shown = false;
    };
  }, [wanted, path]);

  return (
    <div className="rec4-thumb">
      {wanted && thumbnail ? <img src={thumbnail} alt="" /> : <TypeIcon type={entry.fileType} />}
    </div>
  );
}

export interface RecordRowProps {
  entry: AuditEntry;
  // the position in the displayed order
  position: number;
  analyzing: boolean;
  analysisError: string | undefined;
  declaration: Attestation | null;
  published: boolean;
  onOpen: (entry: AuditEntry) => void;
}

export function RecordRow(props: RecordRowProps) {
  const { translate: t } = useTranslation();
  const { entry, onOpen } = props;
  const media = isMediaType(entry.fileType);

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      onOpen(entry);
    }
  };

  return (
    <div className="rec4" role="listitem" tabIndex={0} data-entry-id={entry.id} onClick={() => onOpen(entry)} onKeyDown={onKeyDown}>
      <RecordThumbnail entry={entry} wanted={entry.fileType === 'image' && props.position < THUMBNAIL_ROWS} />
      <div className="rec4-main">
        <div className="rec4-name" title={entry.filePath || entry.fileName}>
          {localizedEntryName(entry.fileName, t)}
        </div>
        <div className="rec4-meta">
          <RelativeTime timestamp={entry.timestamp} />
          {media && ` · ${t(props.declaration ? 'audit.basisDeclared' : 'audit.basisCheckOnly')}`}
        </div>
      </div>
      <div className="rec4-tags">
        <RecordStatusTag
          entry={entry}
          analyzing={props.analyzing}
          analysisError={props.analysisError}
          declaration={props.declaration}
        />
        {media &&
          (props.published ? (
            <span className="rtag tag-public" data-testid="rec-tag-public">
              {t('audit.tagPublic')}
            </span>
          ) : (
            <span className="rtag tag-neutral" data-testid="rec-tag-device">
              {t('audit.onDevice')}
            </span>
          ))}
      </div>
    </div>
  );
}
