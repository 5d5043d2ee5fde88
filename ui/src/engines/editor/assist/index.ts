// The editor's helpers around the model: version snapshots, the side-chat
// connection and the generated blocks of the Insert panel.
export { SnapshotStore, createSnapshotStore, SNAPSHOT_LABEL, type SnapshotEntry, type SnapshotOutcome, type SnapshotStoreApi } from "./snapshotStore";
export { DocumentAskAi, useDocumentAskAi, type DocumentAskAiProps } from "./useDocumentAskAi";
export { useEditorAiActions, type EditorAiActions } from "./useEditorAiActions";
export { restoreItems, RESTORE_HEADING, type RestoreItem } from "./restoreList";
