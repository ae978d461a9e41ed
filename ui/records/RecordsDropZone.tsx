import { useEffect, useRef, useState, type KeyboardEvent } from 'react';

import { scanFile, type AuditEntry } from '../api/commands';
import { onDragDropEvent, type DragDropEvent } from '../api/dragDrop';
import { errorText } from '../api/errors';
import { useShellSubscription } from '../api/events';
import { useTranslation } from '../i18n/TranslationProvider';
import { pickMediaFiles } from '../workflow/picker';
import { AlertCircleIcon, CheckCircleIcon, UploadCloudIcon } from './icons';

export type DropZoneState = 'idle' | 'hovering' | 'processing' | 'success' | 'error';

export const SUCCESS_MS = 600;
export const ERROR_MS = 3000;

export interface RecordsDropZoneProps {
  // the full box while nothing is loaded, else the slim form
  full: boolean;
  // each recorded entry, as soon as its scan has answered
  onRecorded: (entry: AuditEntry) => void;
}

export function RecordsDropZone({ full, onRecorded }: RecordsDropZoneProps) {
  const { translate: t } = useTranslation();
  const [state, setState] = useState<DropZoneState>('idle');
  const [error, setError] = useState('');
  const busy = useRef(false);
  const running = useRef(0);
  const alive = useRef(true);
  const resetTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const recorded = useRef(onRecorded);
  recorded.current = onRecorded;

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      clearTimeout(resetTimer.current);
    };
  }, []);

  // Shows how a pass ended, then goes back to idle unless another pass is still running.
  const finish = (ended: 'success' | 'error', text: string, ms: number) => {
    if (!alive.current) return;
    clearTimeout(resetTimer.current);
    setState(ended);
    setError(text);
    resetTimer.current = setTimeout(() => {
      setError('');
      if (running.current > 0) {
        setState('processing');
        return;
      }
      setState('idle');
      busy.current = false;
    }, ms);
  };

  // Scans the paths one after another; each analysis starts without waiting for it. A file
  // that cannot be recorded does not stop the others: the pass ends with its error.
  const runPass = async (paths: string[]) => {
    running.current += 1;
    busy.current = true;
    clearTimeout(resetTimer.current);
    setError('');
    setState('processing');
    let failure: string | null = null;
    for (const path of paths) {
      try {
        recorded.current(await scanFile(path));
      } catch (e) {
        failure ??= errorText(e, t) || t('dropzone.defaultError');
      }
    }
    running.current -= 1;
    if (failure !== null) finish('error', failure, ERROR_MS);
    else finish('success', '', SUCCESS_MS);
  };

  // The subscription lives while the drop zone is shown; the handler sees the latest state.
  const onEvent = useRef<(e: DragDropEvent) => void>(() => {});
  onEvent.current = (e) => {
    if (e.type === 'over') {
      if (!busy.current) setState('hovering');
    } else if (e.type === 'leave') {
      if (!busy.current) setState('idle');
    } else if (e.type === 'drop') {
      if (e.paths.length > 0) void runPass(e.paths);
      else if (!busy.current) setState('idle');
    }
  };
  useShellSubscription(() => onDragDropEvent((e) => onEvent.current(e)), []);

  const openPicker = () => {
    if (busy.current) return;
    pickMediaFiles(t).then(
      (paths) => {
        if (paths.length > 0) void runPass(paths);
      },
      (e: unknown) => console.error('the file picker failed:', e),
    );
  };

  if (!full) {
    return (
      <div className={`dz4 ${state}`} aria-hidden={state === 'idle' ? true : undefined}>
        {(state === 'hovering' || state === 'processing') && (
          <div className="dz4-overlay">
            {state === 'processing' && <span className="spin4" aria-hidden="true" />}
            <span>{t(state === 'processing' ? 'dropzone.computing' : 'dropzone.dropToScan')}</span>
          </div>
        )}
        {state === 'success' && <div className="dz4-pill">{t('dropzone.dropPromptSlim')}</div>}
        {state === 'error' && (
          <div className="dz4-pill dz4-pill-error" role="alert">
            {error}
          </div>
        )}
      </div>
    );
  }

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      openPicker();
    }
  };

  return (
    <div className={`dzf4 ${state}`} role="button" tabIndex={0} onClick={openPicker} onKeyDown={onKeyDown}>
      {state === 'idle' && (
        <>
          <UploadCloudIcon />
          <p className="dzf4-prompt">{t('dropzone.dragPrompt')}</p>
          <p className="dzf4-sub">{t('dropzone.subtitle')}</p>
        </>
      )}
      {state === 'hovering' && <p className="dzf4-prompt dzf4-acc">{t('dropzone.dropToScan')}</p>}
      {state === 'processing' && (
        <>
          <span className="spin4" aria-hidden="true" />
          <p className="dzf4-prompt">{t('dropzone.computing')}</p>
        </>
      )}
      {state === 'success' && (
        <>
          <CheckCircleIcon />
          <p className="dzf4-prompt">{t('dropzone.dragPrompt')}</p>
        </>
      )}
      {state === 'error' && (
        <>
          <AlertCircleIcon />
          <p className="dzf4-prompt dzf4-error" role="alert">
            {error}
          </p>
        </>
      )}
    </div>
  );
}
