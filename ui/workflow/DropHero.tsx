import { useRef, useState, type KeyboardEvent } from 'react';

import { onDragDropEvent, type DragDropEvent } from '../api/dragDrop';
import { useShellSubscription } from '../api/events';
import { useLatest } from '../api/latest';
import { EmblemImage } from '../emblem';
import { useTranslation } from '../i18n/TranslationProvider';
import { SetupPanel } from '../setup/SetupPanel';
import { pickMediaFiles } from './picker';

export interface DropHeroProps {
  onFiles: (paths: string[]) => void;
}

// The start screen: the setup panel above a drop area that takes dropped or picked files.
export function DropHero({ onFiles }: DropHeroProps) {
  const { translate: t } = useTranslation();
  const [hovering, setHovering] = useState(false);
  const [processing, setProcessing] = useState(false);
  const given = useRef(false);
  const picker = useLatest();

  const give = (paths: string[]) => {
    given.current = true;
    setHovering(false);
    setProcessing(true);
    onFiles(paths);
  };

  // The subscription lives as long as the drop area; the handler always sees the latest props.
  const onEvent = useRef<(e: DragDropEvent) => void>(() => {});
  onEvent.current = (e) => {
    if (given.current) return;
    if (e.type === 'over') setHovering(true);
    else if (e.type === 'leave') setHovering(false);
    else if (e.type === 'drop' && e.paths.length > 0) give(e.paths);
  };
  useShellSubscription(() => onDragDropEvent((e) => onEvent.current(e)), []);

  const openPicker = () => {
    if (given.current) return;
    const token = picker.begin();
    pickMediaFiles(t).then(
      (paths) => {
        if (picker.isLatest(token) && !given.current && paths.length > 0) give(paths);
      },
      (e: unknown) => console.error('the file picker failed:', e),
    );
  };

  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      openPicker();
    }
  };

  const classes = ['drop4', hovering ? 'hovering' : '', processing ? 'processing' : ''].filter(Boolean).join(' ');
  return (
    <section className="hero4">
      <SetupPanel variant="hero" />
      <div className={classes} role="button" tabIndex={0} aria-busy={processing} onClick={openPicker} onKeyDown={onKeyDown}>
        {processing ? (
          <div className="drop4-busy">
            <span className="spin4" aria-hidden="true" />
            <span>{t('workflow.heroStarting')}</span>
          </div>
        ) : (
          <>
            <EmblemImage size={168} alt="" className="drop4-mark" />
            <h1 className="drop4-title">
              {t('workflow.dropTitleA')}
              <br />
              <em>{t('workflow.dropTitleB')}</em>
            </h1>
            <p className="drop4-or">
              {t('workflow.dropOr')}
              <span className="drop4-link">{t('workflow.dropLink')}</span>
              {t('workflow.dropStays')}
            </p>
            <div className="kinds">
              <span className="tag-p">{t('workflow.kindPhoto')}</span>
              <span className="tag-p">{t('workflow.kindVideo')}</span>
              <span className="tag-p">{t('workflow.kindAudio')}</span>
            </div>
          </>
        )}
      </div>
    </section>
  );
}
