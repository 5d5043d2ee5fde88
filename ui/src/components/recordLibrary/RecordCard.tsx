// The card and row of the document-like libraries (documents, projects,
// diagrams): a tinted band with a badge, the title, a status pill and the
// date; a press anywhere opens the record, the "×" asks to delete it.
import { X } from "lucide-react";
import type { ReactNode } from "react";

import { CardOpen } from "../CardOpen";

export interface RecordDeleteProps {
  /** The accessible name, as "Delete document". */
  deleteLabel: string;
  deleteTitle?: string;
  /** What the button shows; a small cross icon unless given. */
  deleteGlyph?: ReactNode;
  onDelete: () => void;
}

export function RecordDeleteButton({ className, deleteLabel, deleteTitle, deleteGlyph, onDelete }: RecordDeleteProps & { className: string }) {
  return (
    <button
      type="button"
      className={className}
      aria-label={deleteLabel}
      title={deleteTitle}
      onClick={(e) => {
        // The button lies over the card's open area: it must not open the record too.
        e.stopPropagation();
        onDelete();
      }}
    >
      {deleteGlyph ?? <X size={12} />}
    </button>
  );
}

const deleteProps = ({ deleteLabel, deleteTitle, deleteGlyph, onDelete }: RecordDeleteProps): RecordDeleteProps => ({ deleteLabel, deleteTitle, deleteGlyph, onDelete });

export interface RecordStatus {
  label: string;
  /** The pill's style modifier, as "draft" or "in_progress". */
  modifier: string;
}

export interface RecordItemProps extends RecordDeleteProps {
  /** The record's marker attribute, as { "data-doc-id": id }. */
  marker: Record<`data-${string}`, string>;
  title: string;
  /** The title is a stand-in (shown faint). */
  placeholderTitle?: boolean;
  /** None: the card keeps the place empty and the row leaves it out. */
  status?: RecordStatus;
  date: string;
  openLabel: string;
  onOpen: () => void;
}

export interface RecordCardProps extends RecordItemProps {
  className?: string;
  previewClassName: string;
  badge: string;
}

export function RecordCard(p: RecordCardProps) {
  return (
    <div className={p.className ? `docs-card ${p.className}` : "docs-card"} {...p.marker}>
      <div className={`docs-card__preview ${p.previewClassName}`}>
        <span className="docs-card__type-badge">{p.badge}</span>
      </div>
      <div className="docs-card__info">
        <div className={`docs-card__title${p.placeholderTitle ? " docs-card__title--placeholder" : ""}`}>{p.title}</div>
        <div className="docs-card__meta">
          {p.status ? <span className={`docs-card__status docs-card__status--${p.status.modifier}`}>{p.status.label}</span> : <span />}
          <span className="docs-card__date">{p.date}</span>
        </div>
      </div>
      <CardOpen label={p.openLabel} onOpen={p.onOpen} />
      <RecordDeleteButton className="docs-card__delete" {...deleteProps(p)} />
    </div>
  );
}

export interface RecordRowProps extends RecordItemProps {
  type: string;
}

export function RecordRow(p: RecordRowProps) {
  return (
    <div className="docs-list-item" {...p.marker}>
      <span className={`docs-list-item__title${p.placeholderTitle ? " docs-list-item__title--placeholder" : ""}`}>{p.title}</span>
      <span className="docs-list-item__type">{p.type}</span>
      {p.status && <span className={`docs-list-item__status docs-list-item__status--${p.status.modifier}`}>{p.status.label}</span>}
      <span className="docs-list-item__date">{p.date}</span>
      <CardOpen label={p.openLabel} onOpen={p.onOpen} />
      <RecordDeleteButton className="docs-list-item__delete" {...deleteProps(p)} />
    </div>
  );
}
