// The detail view's lists of what belongs to the project.
import { useNavigate } from "react-router";

import { CardOpen } from "../components/CardOpen";
import type { DocumentSummary } from "../documents/model";
import { docTypeText, type NoteItem, type SpreadsheetItem } from "./linkedItems";
import { formatProjectDate } from "./projectList";

interface Card {
  id: string;
  title: string;
  kind: string;
  date: string;
}

function CardGrid({ cards, empty, tooltip, open }: { cards: Card[]; empty: string; tooltip: string; open: (id: string) => void }) {
  if (cards.length === 0) return <p className="projects-empty">{empty}</p>;
  return (
    <div className="projects-linked__grid">
      {cards.map((c) => (
        <div key={c.id} className="projects-linked__card" title={tooltip}>
          <span className="projects-linked__title">{c.title || "Untitled"}</span>
          <span className="projects-linked__kind">{c.kind}</span>
          <span className="projects-linked__date">{formatProjectDate(c.date)}</span>
          <CardOpen label={`${tooltip}: ${c.title || "Untitled"}`} onOpen={() => open(c.id)} />
        </div>
      ))}
    </div>
  );
}

export function DocumentsTab({ documents }: { documents: DocumentSummary[] }) {
  const navigate = useNavigate();
  return (
    <CardGrid
      cards={documents.map((d) => ({ id: d.id, title: d.title, kind: docTypeText(d.doc_type), date: d.updated_at }))}
      empty="No documents linked to this project."
      tooltip="Open in editor"
      open={(id) => navigate(`/editor/${encodeURIComponent(id)}`)}
    />
  );
}

export function TablesTab({ spreadsheets }: { spreadsheets: SpreadsheetItem[] }) {
  const navigate = useNavigate();
  return (
    <CardGrid
      cards={spreadsheets.map((s) => ({ id: s.id, title: s.title, kind: "spreadsheet", date: s.updatedAt }))}
      empty="No spreadsheets linked to this project."
      tooltip="Open in Tables studio"
      open={(id) => navigate(`/tables?sheet=${encodeURIComponent(id)}`)}
    />
  );
}

export function GraphicsTab({ graphics }: { graphics: DocumentSummary[] }) {
  const navigate = useNavigate();
  return (
    <CardGrid
      cards={graphics.map((d) => ({ id: d.id, title: d.title, kind: d.doc_type, date: d.updated_at }))}
      empty="No graphics for this project."
      tooltip="Open diagram/chart"
      open={(id) => navigate(`/diagrams/${encodeURIComponent(id)}`)}
    />
  );
}

export function NotesTab({ notes }: { notes: NoteItem[] }) {
  if (notes.length === 0) return <p className="projects-empty">No notes tagged to this project.</p>;
  return (
    <ul className="projects-linked__notes">
      {notes.map((n) => (
        <li key={n.id} className="projects-linked__note">
          <span className="projects-linked__title">{n.title || n.preview}</span>
          <span className="projects-linked__date">{formatProjectDate(n.updatedAt)}</span>
        </li>
      ))}
    </ul>
  );
}
