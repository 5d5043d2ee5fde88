import { FileText, X } from "lucide-react";

export interface DocumentPickerModalProps {
  showDocPicker: boolean;
  availableDocs: { id: string; title: string }[];
  onClose: () => void;
  onLink: (id: string, title: string) => void;
  title?: string;
}

// Does not close itself: onLink and onClose leave that to the caller.
export function DocumentPickerModal({ showDocPicker, availableDocs, onClose, onLink, title = "Connect to Document" }: DocumentPickerModalProps) {
  if (!showDocPicker) return null;
  return (
    <div className="ds-docpicker-backdrop" onClick={onClose}>
      <div className="ds-docpicker" role="dialog" aria-label={title} onClick={(e) => e.stopPropagation()}>
        <div className="ds-docpicker__header">
          <span className="ds-docpicker__title">{title}</span>
          <button type="button" className="ds-btn ds-btn--ghost ds-btn--icon ds-btn--sm" aria-label="Close" onClick={onClose}>
            <X size={14} />
          </button>
        </div>
        <div className="ds-docpicker__list">
          {availableDocs.length === 0 ? (
            <p className="ds-docpicker__empty">Nothing found yet</p>
          ) : (
            availableDocs.map((doc) => (
              <button key={doc.id} type="button" className="ds-docpicker__item" onClick={() => onLink(doc.id, doc.title)}>
                <FileText size={14} aria-hidden="true" />
                {/* A document without a title still needs a name to be chosen by. */}
                <span className="truncate">{doc.title.trim() || "Untitled"}</span>
              </button>
            ))
          )}
        </div>
      </div>
    </div>
  );
}
