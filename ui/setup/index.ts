export { SetupItemRow, SetupPanel, type SetupPanelProps } from './SetupPanel';
export { SetupStateProvider, useSetupState, type SetupState } from './SetupStateProvider';
export { formatSetupSize, mergeImageItems, savedBytes, setupErrorText, type DisplayItem } from './setupFormat';
