// A stored document the editor does not open (content it cannot read, or
// too large to open), shown as plain text: nothing in it is markup, and
// nothing is written, so the stored bytes stay as they are.
import { ArrowLeft } from "lucide-react";
import { Link } from "react-router";

import type { ReadOnlyView as ReadOnly } from "./openDocument";

// Enough to recognise the document; drawing megabytes of text would freeze the page.
export const PREVIEW_CHARS = 20_000;

export function ReadOnlyView({ title, view, content }: { title: string; view: ReadOnly; content: string }) {
  const preview = content.length > PREVIEW_CHARS ? `${content.slice(0, PREVIEW_CHARS)}…` : content;
  return (
    <div className="lumrae-page lumrae-readonly" aria-label="Read-only document">
      <div className="lumrae-readonly__head">
        <Link to="/documents" className="lumrae-iconbtn" aria-label="Back to documents" title="Back to documents">
          <ArrowLeft size={16} aria-hidden />
        </Link>
        <h1 className="lumrae-readonly__title">{title || "Untitled"}</h1>
      </div>
      <p role="alert">{view.message}</p>
      {view.detail && <p className="lumrae-readonly__detail">{view.detail}</p>}
      {preview !== "" && (
        <pre className="lumrae-readonly__preview" tabIndex={0} aria-label="Stored content, read-only">
          {preview}
        </pre>
      )}
    </div>
  );
}
