import { useEffect, useLayoutEffect, useRef, useState } from 'react';

import { useTranslation } from '../i18n/TranslationProvider';
import { ChevronLeftIcon, ChevronRightIcon, CloseIcon } from './icons';
import { tourSteps } from './keys';
import { placeTourPopover, POPOVER_WIDTH, type TourRect, type Viewport } from './placeTourPopover';

export interface GuidedTourProps {
  // 0-based
  step: number;
  onNext: () => void;
  onBack: () => void;
  onSkip: () => void;
}

const SPOTLIGHT_MARGIN = 8;
const DIM = 'rgba(13, 20, 24, 0.82)';

// The rectangle of the first element whose data-tour equals the target, if it is drawn.
function measureTarget(target: string | null): TourRect | null {
  if (target === null) return null;
  const el = [...document.querySelectorAll('[data-tour]')].find((e) => e.getAttribute('data-tour') === target);
  if (!el) return null;
  const r = el.getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height };
}

const windowSize = (): Viewport => ({ width: window.innerWidth, height: window.innerHeight });

// Dims the window, cuts a spotlight around the step's rail entry and points at it. The layer
// takes every pointer event apart from the popover's.
export function GuidedTour({ step, onNext, onBack, onSkip }: GuidedTourProps) {
  const current = tourSteps[Math.min(Math.max(step, 0), tourSteps.length - 1)];
  const [rect, setRect] = useState<TourRect | null>(null);
  const [viewport, setViewport] = useState<Viewport>(windowSize);

  useLayoutEffect(() => {
    const measure = () => {
      setRect(measureTarget(current.target));
      setViewport(windowSize());
    };
    measure();
    window.addEventListener('resize', measure);
    return () => window.removeEventListener('resize', measure);
  }, [current]);

  const skip = useRef(onSkip);
  useEffect(() => {
    skip.current = onSkip;
  }, [onSkip]);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') skip.current();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const hole = rect && {
    x: rect.left - SPOTLIGHT_MARGIN,
    y: rect.top - SPOTLIGHT_MARGIN,
    width: rect.width + 2 * SPOTLIGHT_MARGIN,
    height: rect.height + 2 * SPOTLIGHT_MARGIN,
  };

  return (
    <div className="fixed inset-0 z-[80]">
      <svg className="absolute inset-0 h-full w-full" width="100%" height="100%" aria-hidden="true">
        <defs>
          <mask id="tour-spotlight-mask">
            <rect x="0" y="0" width="100%" height="100%" fill="white" />
            {hole && <rect x={hole.x} y={hole.y} width={hole.width} height={hole.height} rx="6" fill="black" />}
          </mask>
        </defs>
        <rect
          x="0"
          y="0"
          width="100%"
          height="100%"
          fill={DIM}
          mask={hole ? 'url(#tour-spotlight-mask)' : undefined}
        />
      </svg>
      {hole && (
        <div
          className="pointer-events-none absolute rounded-lg border-2 border-turquoise-400/60"
          style={{ left: hole.x, top: hole.y, width: hole.width, height: hole.height }}
        />
      )}
      <TourPopover
        key={step}
        step={step}
        rect={rect}
        viewport={viewport}
        onNext={onNext}
        onBack={onBack}
        onSkip={onSkip}
      />
    </div>
  );
}

// Drawn afresh for each step so its entrance plays every time.
export function TourPopover(props: {
  step: number;
  rect: TourRect | null;
  viewport: Viewport;
  onNext: () => void;
  onBack: () => void;
  onSkip: () => void;
}) {
  const { translate: t } = useTranslation();
  const { step } = props;
  const current = tourSteps[Math.min(Math.max(step, 0), tourSteps.length - 1)];
  const title = t(current.titleKey);
  const body = t(current.bodyKey);
  const skipLabel = t('onboarding.tour.skipTour');
  const first = step === 0;

  // The entrance animates the card inside, so its transform cannot undo the centring one.
  return (
    <div
      role="dialog"
      aria-label={title}
      className="absolute"
      style={{ width: POPOVER_WIDTH, ...placeTourPopover(props.rect, props.viewport) }}
    >
      <div className="flex animate-slide-up flex-col gap-4 rounded-2xl border border-ink-700 bg-ink-800 p-5 shadow-2xl">
        <div className="flex items-start gap-3">
          <div className="flex min-w-0 flex-1 flex-col gap-1">
            <span className="select-none font-mono text-[11px] uppercase tracking-widest text-turquoise-400">
              {t('onboarding.tour.stepOf', { step: step + 1, total: tourSteps.length })}
            </span>
            {title !== '' && <h2 className="font-display text-base font-semibold text-ink-50">{title}</h2>}
          </div>
          <button
            type="button"
            className="rounded-md p-1 text-ink-400 transition-colors hover:text-ink-100"
            aria-label={skipLabel}
            title={skipLabel}
            onClick={props.onSkip}
          >
            <CloseIcon />
          </button>
        </div>
        {body !== '' && <p className="text-sm leading-relaxed text-ink-300">{body}</p>}
        <div className="flex items-center justify-between gap-3">
          <button
            type="button"
            className={`inline-flex items-center gap-1 rounded-lg px-2 py-1.5 text-sm text-ink-400 transition-colors hover:text-ink-100${first ? ' opacity-0' : ''}`}
            disabled={first}
            onClick={props.onBack}
          >
            <ChevronLeftIcon />
            {t('onboarding.tour.back')}
          </button>
          <button type="button" className="btn4 btn-primary" onClick={props.onNext}>
            {current.isFinal ? (
              t('onboarding.tour.getStarted')
            ) : (
              <>
                {t('onboarding.tour.next')}
                <ChevronRightIcon />
              </>
            )}
          </button>
        </div>
      </div>
    </div>
  );
}
