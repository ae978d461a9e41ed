// The guided flow's test fixtures.

import type { WorkflowState } from '../api/commands';

export function workflowState(over: Partial<WorkflowState> = {}): WorkflowState {
  return {
    workflowId: 'wf-1',
    filePath: 'C:\\photos\\a.jpg',
    currentStep: 'attest',
    steps: {
      analyze: { state: 'complete' },
      attest: { state: 'inProgress' },
      disclose: { state: 'pending' },
      stamp: { state: 'pending' },
      publishPrep: { state: 'pending' },
    },
    auditEntryId: 7,
    analysisFailed: false,
    effectiveVerdict: null,
    disclosureSet: null,
    selectedPlatform: null,
    stampedPath: null,
    auditShortId: 'abcd1234',
    analysisVerdict: 'likelyauthentic',
    analysisModel: 'image-model v2',
    ...over,
  };
}
