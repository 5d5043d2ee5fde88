// The Tables page: the library of workbooks and, for the open one, the studio.
import { LayoutGrid, List, Upload } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useLocation, useNavigate } from "react-router";

import { CardOpen } from "../components/CardOpen";
import { ConfirmDialog } from "../components/ConfirmDialog";
import { LoadFailed } from "../components/LoadFailed";
import { UploadDialog } from "../documents/UploadDialog";
import { runUploadFlow, type UploadProgress } from "../files/uploadFlow";
import { activeSheet, type Workbook } from "../engines/sheets";
import { useActiveProject } from "../services/activeProject";
import { useShellChatConfig } from "../services/shellChat";
import { DropOverlay, useCsvDrop } from "./DropOverlay";
import { TABLE_UPLOAD, workbookFromReply } from "./io/aiImport";
import { useCsvImport } from "./io/useCsvImport";
import { chatContext, deleteMessage, filterByTitle, sheetCountLabel, shortDate } from "./model";
import { Studio, type StudioMemory } from "./Studio";
import { useWorkbookLibrary } from "./useWorkbookLibrary";
import "../styles/docs.css";
import "../styles/tables.css";

const INITIAL_MEMORY: StudioMemory = { sortList: [], filterMode: false, filters: {}, find: "", replace: "" };

export default function TablesPage() {
  const { activeProject } = useActiveProject();
  const lib = useWorkbookLibrary(activeProject?.id ?? null);
  const { state } = lib;
  const [search, setSearch] = useState("");
  const [listMode, setListMode] = useState<"grid" | "list">("grid");
  const [confirm, setConfirm] = useState<{ id: string; title: string } | null>(null);
  const [memory, setMemoryState] = useState<StudioMemory>(INITIAL_MEMORY);
  const setMemory = (fn: (m: StudioMemory) => StudioMemory) => setMemoryState(fn);
  const commitRef = useRef<(() => void) | null>(null);
  const importCsvFile = useCsvImport(lib, () => commitRef.current?.());
  const drop = useCsvDrop((file) => void importCsvFile(file));
  const [uploadOpen, setUploadOpen] = useState(false);
  const [upload, setUpload] = useState<UploadProgress>({ fileName: null, text: "" });
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // The workbook is stored before it opens: a page left during the model
  // call finds it in the list next time instead of losing it.
  const chooseDataFile = async () => {
    const outcome = await runUploadFlow({
      ...TABLE_UPLOAD,
      create: async (title, content) => {
        const made = workbookFromReply(title, content);
        return made ? lib.storeNewWorkbook(made) : null;
      },
      onProgress: (p) => mounted.current && setUpload(p),
    });
    if (outcome.status !== "created" || !mounted.current) return;
    setUploadOpen(false);
    setUpload({ fileName: null, text: "" });
    if (outcome.value) lib.openStoredWorkbook(outcome.value);
  };

  // The `sheet` parameter is read once; after the first load the address becomes /tables.
  const location = useLocation();
  const navigate = useNavigate();
  const wanted = useRef<string | null | undefined>(undefined);
  if (wanted.current === undefined) wanted.current = new URLSearchParams(location.search).get("sheet");
  useEffect(() => {
    if (!state.loaded || wanted.current === null) return;
    const id = wanted.current;
    wanted.current = null;
    navigate("/tables", { replace: true });
    const wb = state.spreadsheets.find((w) => w.id === id);
    if (wb) lib.openSpreadsheet(wb);
  }, [state.loaded]); // eslint-disable-line react-hooks/exhaustive-deps

  const open = state.viewMode === "editor" ? state.active : null;
  const shown = open ? activeSheet(open) : undefined;
  useShellChatConfig(
    open
      ? {
          title: "Ask AI — Tables",
          scopeId: open.id,
          emptyDescription: "Ask questions about your data",
          emptyExample: 'e.g. "Create a summary" or "Find trends in the data"',
          placeholder: "Ask about your spreadsheet...",
          getContextLabel: () => `Sheet: ${shown?.name ?? "Untitled"}`,
          getContext: () => chatContext(lib.current.current.active),
        }
      : null,
  );

  if (open) {
    return (
      <div className="tables-page" {...drop.handlers}>
        <Studio lib={lib} workbook={open} memory={memory} setMemory={setMemory} commitRef={commitRef} onImportCsv={(file) => void importCsvFile(file)} />
        {drop.over && <DropOverlay />}
      </div>
    );
  }

  const list = filterByTitle(state.spreadsheets, search);
  const unreadable = filterByTitle(state.unreadable, search);
  const empty = list.length === 0 && unreadable.length === 0;
  const ask = (wb: { id: string; title: string }) => setConfirm({ id: wb.id, title: wb.title });

  return (
    <div className="tables-page tables-library" {...drop.handlers}>
      <div className="tables-library__bar">
        <h1 className="tables-library__title">Tables</h1>
        <div className="tables-library__controls">
          <button type="button" className={`tables-tool${listMode === "grid" ? " tables-tool--active" : ""}`} title="Grid view" aria-label="Grid view" onClick={() => setListMode("grid")}>
            <LayoutGrid size={15} />
          </button>
          <button type="button" className={`tables-tool${listMode === "list" ? " tables-tool--active" : ""}`} title="List view" aria-label="List view" onClick={() => setListMode("list")}>
            <List size={15} />
          </button>
          <input className="ds-input tables-library__search" placeholder="Search tables..." aria-label="Search tables" value={search} onChange={(e) => setSearch(e.target.value)} />
          <button type="button" className="ds-btn ds-btn--outline" onClick={() => setUploadOpen(true)} disabled={!state.loaded}>
            <Upload size={14} aria-hidden="true" /> Upload File
          </button>
          <button type="button" className="ds-btn ds-btn--primary" onClick={lib.createNewSpreadsheet} disabled={!state.loaded}>
            + New Table
          </button>
        </div>
      </div>
      {state.deleteError && (
        <div className="tables-notice" role="alert">
          {state.deleteError}
          <button type="button" className="ds-btn ds-btn--sm ds-btn--ghost" onClick={lib.dismissDeleteError}>
            Dismiss
          </button>
        </div>
      )}
      {state.loadError && <LoadFailed error={state.loadError} onRetry={() => void lib.reload()} />}
      {state.loaded && empty && !state.loadError && (
        <div className="tables-empty">
          {state.spreadsheets.length === 0 && state.unreadable.length === 0 ? (
            <>
              <p className="tables-empty__title">No spreadsheets yet</p>
              <p>Create a new spreadsheet or import a CSV to get started</p>
            </>
          ) : (
            <>
              <p className="tables-empty__title">No results</p>
              <p>Try a different search term</p>
            </>
          )}
        </div>
      )}
      <div className={listMode === "grid" ? "tables-cards" : "tables-rows"}>
        {list.map((wb) => (
          <WorkbookEntry key={wb.id} wb={wb} mode={listMode} onOpen={() => lib.openSpreadsheet(wb)} onDelete={() => ask(wb)} />
        ))}
        {unreadable.map((u) => (
          <div key={u.id} className={`tables-entry tables-entry--${listMode} tables-entry--unreadable`} data-unreadable={u.id}>
            <span className="tables-entry__badge">Unreadable</span>
            <span className="tables-entry__title">{u.title}</span>
            <span className="tables-entry__error" title={u.error}>
              The stored data cannot be read; it is kept as it is.
            </span>
            <button type="button" className="tables-entry__delete" title="Delete" aria-label={`Delete ${u.title}`} onClick={() => ask(u)}>
              ×
            </button>
          </div>
        ))}
      </div>
      {uploadOpen && (
        <UploadDialog
          title="Upload Data File"
          text="Upload a CSV, TXT, TSV, or PDF file and we'll use AI to extract and structure it into a new spreadsheet."
          icon={
            <span className="tables-upload__icon" role="img" aria-label="Chart" title="Chart">
              📊
            </span>
          }
          fileName={upload.fileName}
          progress={upload.text}
          onChoose={() => void chooseDataFile()}
          onClose={() => {
            setUploadOpen(false);
            setUpload({ fileName: null, text: "" });
          }}
        />
      )}
      {drop.over && <DropOverlay />}
      <ConfirmDialog
        open={confirm !== null}
        title="Delete spreadsheet?"
        message={deleteMessage(confirm?.title ?? "")}
        onCancel={() => setConfirm(null)}
        onConfirm={() => {
          const id = confirm!.id;
          setConfirm(null);
          void lib.deleteSpreadsheet(id);
        }}
      />
    </div>
  );
}

function WorkbookEntry({ wb, mode, onOpen, onDelete }: { wb: Workbook; mode: "grid" | "list"; onOpen(): void; onDelete(): void }) {
  return (
    <div className={`tables-entry tables-entry--${mode}`} data-workbook={wb.id}>
      <span className="tables-entry__badge">{sheetCountLabel(wb.sheets.length)}</span>
      <span className="tables-entry__title">{wb.title}</span>
      <span className="tables-entry__date">{shortDate(wb.updatedAt)}</span>
      <CardOpen label={`Open ${wb.title || "Untitled Spreadsheet"}`} onOpen={onOpen} />
      <button
        type="button"
        className="tables-entry__delete"
        title="Delete"
        aria-label={`Delete ${wb.title}`}
        onClick={(e) => {
          e.stopPropagation();
          onDelete();
        }}
      >
        ×
      </button>
    </div>
  );
}
