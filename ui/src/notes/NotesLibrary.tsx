// The notes library: filters, the grid or list of notes, the empty state.
import { BookOpen, FileText, Lightbulb, Upload, Users, Zap, Plus, ChevronDown } from "lucide-react";
import { memo, type ReactNode } from "react";

import { CardOpen } from "../components/CardOpen";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "../components/DropdownMenu";
import { RecordDeleteButton, RecordEmpty, RecordLibrary } from "../components/recordLibrary";
import {
  formatNoteTime,
  KIND_LABELS,
  meaningfulTitle,
  noteKind,
  noteStatus,
  PreviewCache,
  projectName,
  STATUS_LABELS,
  type KindFilter,
  type NoteKind,
  type NoteView,
  type StatusFilter,
} from "./model";

const KIND_ICONS: Record<NoteKind, ReactNode> = {
  standard: <FileText size={12} />,
  idea: <Lightbulb size={12} />,
  lecture: <BookOpen size={12} />,
  group: <Users size={12} />,
  quick: <Zap size={12} />,
};

const STATUS_BUTTON: Record<StatusFilter, string> = { all: "All Status", ...STATUS_LABELS };

// One cache for the page's life in the module: previews survive re-renders and remounts.
const previews = new PreviewCache();

export interface NotesLibraryProps {
  notes: NoteView[];
  projects: { id: string; name: string }[];
  viewMode: "grid" | "list";
  onViewMode: (m: "grid" | "list") => void;
  search: string;
  onSearch: (s: string) => void;
  statusFilter: StatusFilter;
  onStatusFilter: (s: StatusFilter) => void;
  kindFilter: KindFilter;
  onKindFilter: (k: KindFilter) => void;
  onOpen: (n: NoteView) => void;
  onDelete: (n: NoteView) => void;
  onCreate: () => void;
  onUpload: () => void;
  /** A list has been read, so an empty one means there are no notes. */
  loaded: boolean;
  loadError: string | null;
  onRetry: () => void;
}

const NoteItem = memo(function NoteItem({
  note,
  list,
  project,
  onOpen,
  onDelete,
}: {
  note: NoteView;
  list: boolean;
  project: string | null;
  onOpen: (n: NoteView) => void;
  onDelete: (n: NoteView) => void;
}) {
  const kind = noteKind(note.title, note.content);
  const title = meaningfulTitle(note.title);
  const base = list ? "notes-row" : "notes-card";
  const kindTag = (
    <span className={`notes-kind notes-kind--${kind}`}>
      {KIND_ICONS[kind]}
      {!list && KIND_LABELS[kind]}
    </span>
  );
  return (
    <div className={base} data-note-id={note.id}>
      {list && kindTag}
      {title && <div className={`${base}__title`}>{title}</div>}
      <div className={`${base}__preview`}>{previews.preview(note.content)}</div>
      <div className={`${base}__meta`}>
        <span className={`${base}__time`}>{formatNoteTime(note.createdAt)}</span>
        {!list && kindTag}
        {list && <span className={`${base}__status`}>{STATUS_LABELS[noteStatus(note)]}</span>}
        {project && <span className="notes-project">{project}</span>}
      </div>
      <CardOpen label={`Open ${title || "note"}`} onOpen={() => onOpen(note)} />
      <RecordDeleteButton className={`${base}__delete`} deleteLabel="Delete note" onDelete={() => onDelete(note)} />
    </div>
  );
});

export function NotesLibrary(p: NotesLibraryProps) {
  return (
    <RecordLibrary
      className="notes-library"
      view={{ viewMode: p.viewMode, setViewMode: p.onViewMode, search: p.search, setSearch: p.onSearch }}
      searchPlaceholder="Search notes..."
      filters={
        <>
          {/* Not modal: the page behind a filter menu stays in reach of assistive technology. */}
          <DropdownMenu modal={false}>
            <DropdownMenuTrigger asChild>
              <button type="button" className="docs-create-btn">
                {STATUS_BUTTON[p.statusFilter]} <ChevronDown size={12} />
              </button>
            </DropdownMenuTrigger>
            <DropdownMenuContent align="start">
              <DropdownMenuRadioGroup value={p.statusFilter} onValueChange={(v) => p.onStatusFilter(v as StatusFilter)}>
                <DropdownMenuRadioItem value="all">All Status</DropdownMenuRadioItem>
                <DropdownMenuSeparator />
                <DropdownMenuRadioItem value="unassigned">Unassigned</DropdownMenuRadioItem>
                <DropdownMenuRadioItem value="suggested">Suggested</DropdownMenuRadioItem>
                <DropdownMenuRadioItem value="assigned">Assigned</DropdownMenuRadioItem>
              </DropdownMenuRadioGroup>
            </DropdownMenuContent>
          </DropdownMenu>
          <DropdownMenu modal={false}>
            <DropdownMenuTrigger asChild>
              <button type="button" className="docs-create-btn">
                {p.kindFilter === "all" ? "All Types" : KIND_LABELS[p.kindFilter]} <ChevronDown size={12} />
              </button>
            </DropdownMenuTrigger>
            <DropdownMenuContent align="start">
              <DropdownMenuRadioGroup value={p.kindFilter} onValueChange={(v) => p.onKindFilter(v as KindFilter)}>
                <DropdownMenuRadioItem value="all">All Types</DropdownMenuRadioItem>
                <DropdownMenuSeparator />
                {(Object.keys(KIND_LABELS) as NoteKind[]).map((k) => (
                  <DropdownMenuRadioItem key={k} value={k}>
                    {KIND_LABELS[k]}
                  </DropdownMenuRadioItem>
                ))}
              </DropdownMenuRadioGroup>
            </DropdownMenuContent>
          </DropdownMenu>
        </>
      }
      actions={
        <>
          <button type="button" className="docs-create-btn" title="Create a new note" onClick={p.onCreate}>
            <Plus size={12} /> New Note
          </button>
          <button type="button" className="docs-create-btn" title="Upload a file and let AI turn it into a note" onClick={p.onUpload}>
            <Upload size={12} /> Upload
          </button>
        </>
      }
      loadError={p.loadError}
      onRetry={p.onRetry}
      records={p.notes}
      empty={
        p.loaded && p.loadError === null ? (
          <RecordEmpty lines={["No notes yet", "Create your first note to get started"]}>
            <button type="button" className="docs-create-btn" onClick={p.onCreate}>
              <Plus size={12} /> New Note
            </button>
          </RecordEmpty>
        ) : null
      }
      gridClassName="notes-grid"
      listClassName="notes-list"
      renderCard={(n) => <NoteItem key={n.id} note={n} list={false} project={projectName(n.assignedProjectId, p.projects)} onOpen={p.onOpen} onDelete={p.onDelete} />}
      renderRow={(n) => <NoteItem key={n.id} note={n} list project={projectName(n.assignedProjectId, p.projects)} onOpen={p.onOpen} onDelete={p.onDelete} />}
    />
  );
}
