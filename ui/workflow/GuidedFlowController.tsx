import { useCallback, useEffect, useRef, useState } from 'react';

import { workflowStart, type WorkflowState, type WorkflowStep } from '../api/commands';
import { onDragDropEvent, type DragDropEvent } from '../api/dragDrop';
import { useShellSubscription } from '../api/events';
import { useLatest, type LatestToken } from '../api/latest';
import type { UnlistenFn } from '../api/transport';
import { useTranslation } from '../i18n/TranslationProvider';
import { AnalyzeStep } from './AnalyzeStep';
import { ConfirmStep } from './ConfirmStep';
import { DropHero } from './DropHero';
import { FileCard } from './FileCard';
import { LaterSteps } from './LaterSteps';
import { pickMediaFiles } from './picker';
import { StepRail } from './StepRail';
import './workflow.css';
import { LineIcon } from '../icons';

// How long the analysis result stays before the declaration step follows by itself.
export const ADVANCE_MS = 1200;

export interface FlowState {
  filePath: string;
  isStarting: boolean;
  startFailed: boolean;
  wfState: WorkflowState | null;
  uiStep: WorkflowStep;
  queue: string[];
  // The request number of the file in the flow; 0 when no file is in it.
  token: LatestToken;
}

const idle: FlowState = {
  filePath: '',
  isStarting: false,
  startFailed: false,
  wfState: null,
  uiStep: 'analyze',
  queue: [],
  token: 0,
};

export function flowIsActive(s: FlowState): boolean {
  return s.isStarting || s.wfState !== null || s.startFailed;
}

// Drops on the flow are taken only where nothing would be lost mid-command or after stamping.
function takesDrops(s: FlowState): boolean {
  return !s.isStarting && s.uiStep !== 'stamp' && s.uiStep !== 'publishPrep';
}

const noSubscription: UnlistenFn = () => Promise.resolve();

export interface FlowViewProps {
  filePath: string;
  isStarting: boolean;
  wfState: WorkflowState | null;
  uiStep: WorkflowStep;
  queueRemaining: number;
  startFailed: boolean;
  onAnalyzeNext: () => void;
  onAttestAnyway: () => void;
  onAttestComplete: (next: WorkflowState) => void;
  onDiscloseComplete: (next: WorkflowState) => void;
  onStampComplete: (next: WorkflowState) => void;
  onStartAnother: () => void;
  onPickAnother: () => void;
  onNextInQueue?: () => void;
}

function BackArrow() {
  return (
    <LineIcon size={16} strokeWidth={1.8} rounded={false}>
      <path d="M19 12H5M11 18l-6-6 6-6" />
    </LineIcon>
  );
}

// The flow around one file: back, the step rail, the file card and the current step's screen.
export function FlowView(props: FlowViewProps) {
  const { translate: t } = useTranslation();
  const { uiStep, wfState } = props;
  const ready = uiStep === 'publishPrep';

  let screen = null;
  if (uiStep === 'analyze') {
    screen = (
      <AnalyzeStep
        isLoading={props.isStarting}
        wfState={wfState}
        filePath={props.filePath}
        startFailed={props.startFailed}
        onAttestAnyway={props.onAttestAnyway}
        onNext={props.onAnalyzeNext}
      />
    );
  } else if (uiStep === 'attest') {
    if (wfState) screen = <ConfirmStep wfState={wfState} onComplete={props.onAttestComplete} />;
  } else if (wfState) {
    // Disclose, stamp and ready: each hands the state its command returned back through onState.
    screen = (
      <div className="later4">
        <LaterSteps
          step={uiStep}
          state={wfState}
          onState={uiStep === 'disclose' ? props.onDiscloseComplete : props.onStampComplete}
          onStartAnother={props.onStartAnother}
          queueRemaining={props.queueRemaining}
          onNextInQueue={props.onNextInQueue}
        />
      </div>
    );
  }

  return (
    <div className="flow4">
      {!ready && (
        <button type="button" className="back4" onClick={props.onStartAnother}>
          <BackArrow />
          {t('workflow.backToDrop')}
        </button>
      )}
      <StepRail step={uiStep} />
      {!ready && <FileCard filePath={props.filePath} hasState={wfState !== null} onPickAnother={props.onPickAnother} />}
      {screen}
    </div>
  );
}

// The guided flow's state: which file is in it, which step is shown, the files waiting after
// it, and which replies still count.
export function GuidedFlowController() {
  const { translate: t } = useTranslation();
  const latest = useLatest();
  const [flow, setFlowState] = useState<FlowState>(idle);
  // The state as of the last change, for handlers that run between renders.
  const current = useRef(flow);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const mounted = useRef(true);

  const setFlow = useCallback((next: FlowState) => {
    current.current = next;
    setFlowState(next);
  }, []);

  const cancelTimer = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  }, []);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      cancelTimer();
    };
  }, [cancelTimer]);

  const start = (path: string, queue: string[]) => {
    cancelTimer();
    const token = latest.begin();
    setFlow({ filePath: path, isStarting: true, startFailed: false, wfState: null, uiStep: 'analyze', queue, token });
    workflowStart(path).then(
      (reply) => {
        if (!latest.isLatest(token)) return;
        setFlow({ ...current.current, wfState: reply, isStarting: false });
        if (!reply.analysisFailed) {
          timer.current = setTimeout(() => {
            timer.current = null;
            if (latest.isLatest(token)) setFlow({ ...current.current, uiStep: 'attest' });
          }, ADVANCE_MS);
        }
      },
      (e: unknown) => {
        if (!latest.isLatest(token)) return;
        console.error('workflow_start failed:', e);
        setFlow({ ...current.current, isStarting: false, startFailed: true });
      },
    );
  };

  const reset = () => {
    latest.cancel();
    cancelTimer();
    setFlow(idle);
  };

  const onFiles = (paths: string[]) => {
    if (paths.length === 0) return;
    start(paths[0], paths.slice(1));
  };

  const toAttest = () => {
    cancelTimer();
    setFlow({ ...current.current, uiStep: 'attest' });
  };

  // A screen's new state counts only for the file and step it was shown for.
  const completion = (from: WorkflowStep, to: WorkflowStep) => (next: WorkflowState) => {
    const s = current.current;
    if (!latest.isLatest(s.token) || s.uiStep !== from || s.token !== flow.token) return;
    setFlow({ ...s, wfState: next, uiStep: to });
  };

  const onPickAnother = () => {
    pickMediaFiles(t).then(
      (paths) => {
        if (!mounted.current || paths.length === 0) return;
        reset();
        onFiles(paths);
      },
      (e: unknown) => console.error('the file picker failed:', e),
    );
  };

  const onNextInQueue = () => {
    const { queue } = current.current;
    if (queue.length === 0) return;
    start(queue[0], queue.slice(1));
  };

  // One drop subscription while a file is in the flow; each drop reads the state of that moment.
  const onFlowDrop = useRef<(e: DragDropEvent) => void>(() => {});
  onFlowDrop.current = (e) => {
    if (e.type !== 'drop' || e.paths.length === 0) return;
    if (!takesDrops(current.current)) return;
    reset();
    onFiles(e.paths);
  };
  const active = flowIsActive(flow);
  useShellSubscription(
    () => (active ? onDragDropEvent((e) => onFlowDrop.current(e)) : Promise.resolve(noSubscription)),
    [active],
  );

  if (!active) return <DropHero onFiles={onFiles} />;

  return (
    <FlowView
      key={flow.token}
      filePath={flow.filePath}
      isStarting={flow.isStarting}
      wfState={flow.wfState}
      uiStep={flow.uiStep}
      queueRemaining={flow.queue.length}
      startFailed={flow.startFailed}
      onAnalyzeNext={toAttest}
      onAttestAnyway={toAttest}
      onAttestComplete={completion('attest', 'disclose')}
      onDiscloseComplete={completion('disclose', 'stamp')}
      onStampComplete={completion('stamp', 'publishPrep')}
      onStartAnother={reset}
      onPickAnother={onPickAnother}
      onNextInQueue={flow.queue.length > 0 ? onNextInQueue : undefined}
    />
  );
}
