import { GuidedFlowController } from './GuidedFlowController';

// The guided flow view ("Lumet a file"); its state lives only while the view is shown.
export function GuidedFlow() {
  return <GuidedFlowController />;
}
