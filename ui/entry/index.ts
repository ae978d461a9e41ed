export { EntryDialog, entryVariant, type EntryDialogProps, type EntryVariant } from './EntryDialog';
export { AttestationDialog, type AttestationDialogProps } from './AttestationDialog';
export { generatePdfReport, toReportScope, type ReportRequest } from './report';
export { chipVerdict, humanVerdictOf, latestDeclaration, VerdictChip, VerdictComparison, verdictChips } from './verdicts';
