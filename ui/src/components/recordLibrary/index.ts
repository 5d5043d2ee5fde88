export { RecordCard, RecordDeleteButton, RecordRow, type RecordCardProps, type RecordRowProps, type RecordStatus } from "./RecordCard";
export { RecordDeleteDialog, RecordEmpty, RecordLibrary, type RecordLibraryProps, type RecordLibraryView } from "./RecordLibrary";
export { useRecordList, type RecordList, type RecordListOptions, type RecordViewMode } from "./useRecordList";
