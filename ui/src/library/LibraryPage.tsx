// The Library page: references to files on the user's disk, kept whole in
// library.json, with previews of PDF, DOCX and image files. Until the list
// has loaded the page takes no change, since a save over a failed or
// pending load would replace the stored list with a shorter one.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { callBackend, pickFiles } from "../api";
import { CardOpen } from "../components/CardOpen";
import { LoadFailed } from "../components/LoadFailed";
import { useErrorToast } from "../components/toast";
import { useActiveProject } from "../services/activeProject";
import { useGuardedLoad } from "../services/loadGuard";
import { forgetPicked, rememberPicked } from "./fileBytes";
import "./library.css";
import { LibraryPreview } from "./LibraryPreview";
import { entryOf, filterItems, itemsOf, newItem, readEntries, removeEntry, selectionAfterRemove, storedList, type LibraryEntry, type LibraryItem } from "./model";
import { TypeBadge } from "./TypeBadge";
import { LIBRARY_KEY, libraryWriter } from "./writer";

const loadLibrary = async () => readEntries(await callBackend("get_library_items"));

export function LibraryPage() {
  const { activeProject } = useActiveProject();
  const { report } = useErrorToast();
  const load = useGuardedLoad<LibraryEntry[]>(LIBRARY_KEY, loadLibrary);
  const [entries, setEntries] = useState<LibraryEntry[]>([]);
  const [search, setSearch] = useState("");
  const [selected, setSelected] = useState<LibraryItem | null>(null);
  const entriesRef = useRef(entries);
  entriesRef.current = entries;
  const loaded = load.loaded;

  useEffect(() => {
    if (load.value) setEntries(load.value);
  }, [load.value]);
  useEffect(() => {
    if (load.error !== null) report("Failed to load library", load.error);
  }, [load.error, report]);

  const change = useCallback(
    (next: LibraryEntry[]) => {
      if (!load.guard.canSave(LIBRARY_KEY)) return;
      entriesRef.current = next;
      setEntries(next);
      load.guard.update(LIBRARY_KEY, next);
      void libraryWriter.save(LIBRARY_KEY, storedList(next));
    },
    [load.guard],
  );

  const addFiles = async () => {
    if (!loaded) return;
    let files;
    try {
      files = await pickFiles({ multiple: true });
    } catch (err) {
      console.error("Failed to open dialog:", err);
      return;
    }
    if (!files) return;
    const now = new Date();
    const added = files.map((f) => {
      const item = newItem(f.path ?? { name: f.name }, crypto.randomUUID(), now);
      if (f.path === null) rememberPicked(item.id, f.read);
      return entryOf(item);
    });
    change([...entriesRef.current, ...added]);
  };

  const remove = (item: LibraryItem) => {
    change(removeEntry(entriesRef.current, item));
    forgetPicked(item.id);
    setSelected((s) => selectionAfterRemove(s, item));
  };

  const items = useMemo(() => itemsOf(entries), [entries]);
  const shown = useMemo(() => filterItems(items, search), [items, search]);

  if (selected) return <LibraryPreview item={selected} onBack={() => setSelected(null)} />;

  return (
    <div className="lib-page">
      <div className="lib-header">
        <div>
          <h1 className="lib-title">Library</h1>
          {activeProject && <p className="lib-subtitle">{activeProject.name}</p>}
        </div>
        <div className="lib-header__actions">
          <div className="lib-search-bar">
            <input
              className="lib-search-input"
              type="search"
              placeholder="Search files..."
              aria-label="Search files"
              value={search}
              onChange={(e) => setSearch(e.target.value)}
            />
          </div>
          <button type="button" className="lib-btn-primary" disabled={!loaded} onClick={() => void addFiles()}>
            Add Files
          </button>
        </div>
      </div>
      <div className="lib-content">
        {load.error !== null && <LoadFailed error={load.error} onRetry={load.retry} />}
        {loaded && shown.length === 0 && (
          <div className="lib-empty">
            <span className="lib-empty__icon" aria-hidden>
              📂
            </span>
            <p>{items.length === 0 ? 'No files yet. Click "Add Files" to get started.' : "No files match your search."}</p>
          </div>
        )}
        {shown.length > 0 && (
          <ul className="lib-grid" aria-label="Files">
            {shown.map((item, i) => (
              <li key={`${i}:${item.id}`} className="lib-doc-card">
                <TypeBadge item={item} />
                <span className="lib-doc-name" title={item.name}>
                  {item.name}
                </span>
                <span className="lib-doc-meta">{item.dateAdded}</span>
                <CardOpen label={`Open ${item.name}`} onOpen={() => setSelected(item)} />
                <button type="button" className="lib-doc-delete" title="Delete" aria-label={`Delete ${item.name}`} disabled={!loaded} onClick={() => remove(item)}>
                  ×
                </button>
              </li>
            ))}
          </ul>
        )}
      </div>
    </div>
  );
}

export default LibraryPage;
