import type { WorkflowState } from '../api/commands';
import { DiscloseStep } from './DiscloseStep';
import { ReadyStep } from './ReadyStep';
import { StampStep } from './StampStep';

export type LaterStep = 'disclose' | 'stamp' | 'publishPrep';

export interface LaterStepProps {
  step: LaterStep;
  state: WorkflowState;
  // The state a step's command returned; the flow moves on to the next step with it.
  onState: (next: WorkflowState) => void;
  // Ready step only: start afresh, and the files still queued.
  onStartAnother: () => void;
  queueRemaining: number;
  onNextInQueue?: () => void;
}

// The steps after the declaration: disclose, stamp, and the ready screen.
export function LaterSteps(props: LaterStepProps) {
  const { step, state } = props;
  if (step === 'disclose') return <DiscloseStep wfState={state} onComplete={props.onState} />;
  if (step === 'stamp') return <StampStep wfState={state} onComplete={props.onState} />;
  return (
    <ReadyStep
      wfState={state}
      onStartAnother={props.onStartAnother}
      queueRemaining={props.queueRemaining}
      onNextInQueue={props.onNextInQueue}
    />
  );
}
