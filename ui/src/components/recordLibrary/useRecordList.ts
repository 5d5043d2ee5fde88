// The state every record library keeps: the list (loaded here, or held by
// someone else), the search text, grid or list, and the one record awaiting
// delete confirmation. A delete takes the record out only once the backend
// answered ok; a failed one keeps it and hands the backend's text on.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { createLoadGuard } from "../../services/loadGuard";
import { errorText } from "../../services/saveWriter";

export type RecordViewMode = "grid" | "list";

export interface RecordListOptions<T extends { id: string }> {
  /** Reads the list for `loadKey`; read again whenever the key changes. Only the latest-started read is applied. */
  load?: (key: string) => Promise<T[]>;
  loadKey?: string;
  /** A list held elsewhere (the shell's projects); used when there is no `load`. */
  records?: T[];
  onLoadFailed?: (error: string) => void;
  filter: (records: T[], search: string) => T[];
  remove: (record: T) => Promise<unknown>;
  /** "drop" takes the deleted record out of the list; "reload" reads the list again after any attempt. */
  afterDelete?: "drop" | "reload" | "none";
  onDeleteFailed?: (error: string, record: T) => void;
}

export interface RecordList<T> {
  records: T[];
  shown: T[];
  /** A read has come back (either way): an empty list may now be told apart from one still loading. */
  settled: boolean;
  /** A read has succeeded at least once. */
  loaded: boolean;
  loadError: string | null;
  reload: () => Promise<void>;
  search: string;
  setSearch: (s: string) => void;
  viewMode: RecordViewMode;
  setViewMode: (m: RecordViewMode) => void;
  pendingDelete: T | null;
  askDelete: (record: T) => void;
  cancelDelete: () => void;
  confirmDelete: () => Promise<void>;
  /** The backend's text of the last failed delete; cleared by the next attempt. */
  deleteError: string | null;
}

export function useRecordList<T extends { id: string }>(options: RecordListOptions<T>): RecordList<T> {
  const opts = useRef(options);
  opts.current = options;
  const loadKey = options.loadKey ?? "";
  const keyRef = useRef(loadKey);
  keyRef.current = loadKey;
  const [loadedRecords, setLoadedRecords] = useState<T[]>([]);
  const [settled, setSettled] = useState(false);
  const [loaded, setLoaded] = useState(false);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [search, setSearch] = useState("");
  const [viewMode, setViewMode] = useState<RecordViewMode>("grid");
  const [pendingDelete, setPendingDelete] = useState<T | null>(null);
  const [deleteError, setDeleteError] = useState<string | null>(null);
  const mounted = useRef(true);
  const guard = useRef(createLoadGuard<T[]>());

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const reload = useCallback(async () => {
    const read = opts.current.load;
    if (!read) return;
    const state = await guard.current.load(keyRef.current, read);
    if (!mounted.current || state.status === "loading" || state.status === "idle") return;
    setSettled(true);
    if (state.status === "failed") {
      setLoadError(state.error);
      opts.current.onLoadFailed?.(state.error);
      return;
    }
    setLoadError(null);
    setLoadedRecords(state.value);
    setLoaded(true);
  }, []);

  const loads = options.load !== undefined;
  useEffect(() => {
    if (loads) void reload();
  }, [loads, loadKey, reload]);

  const records = loads ? loadedRecords : (options.records ?? loadedRecords);
  const { filter } = options;
  const shown = useMemo(() => filter(records, search), [filter, records, search]);

  const confirmDelete = useCallback(async () => {
    const target = pendingDelete;
    setPendingDelete(null);
    if (!target) return;
    setDeleteError(null);
    const { remove, afterDelete = "drop" } = opts.current;
    let ok = true;
    try {
      await remove(target);
    } catch (err) {
      ok = false;
      if (mounted.current) setDeleteError(errorText(err));
      opts.current.onDeleteFailed?.(errorText(err), target);
    }
    if (!mounted.current) return;
    if (afterDelete === "reload") await reload();
    else if (ok && afterDelete === "drop") setLoadedRecords((list) => list.filter((r) => r.id !== target.id));
  }, [pendingDelete, reload]);

  return {
    records,
    shown,
    settled: loads ? settled : true,
    loaded: loads ? loaded : true,
    loadError,
    reload,
    search,
    setSearch,
    viewMode,
    setViewMode,
    pendingDelete,
    askDelete: setPendingDelete,
    cancelDelete: useCallback(() => setPendingDelete(null), []),
    confirmDelete,
    deleteError,
  };
}
