export { RecordsView, RecordsFilterBar, type RecordsViewProps } from './RecordsView';
export { useRecordsData, RECORDS_LIMIT, type RecordsData } from './recordsData';
export { RecordRow, RecordStatusTag, RecordThumbnail, type RecordRowProps } from './RecordRow';
export { RecordsDropZone, type DropZoneState } from './RecordsDropZone';
export { RelativeTime, relativeTimeText } from './RelativeTime';
export { TypeIcon } from './icons';
export {
  applyRecordsFilter,
  declarationClass,
  latestDeclaration,
  localizedEntryName,
  type DeclarationClass,
  type RecordsFilter,
  type SortKey,
} from './recordsModel';
