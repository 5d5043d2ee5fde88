// The preview view of one listed file, chosen by its type.
import { ArrowLeft } from "lucide-react";

import { DocxPreview } from "./DocxPreview";
import { ImagePreview } from "./ImagePreview";
import { previewKind, type LibraryItem } from "./model";
import { PdfPreview } from "./PdfPreview";
import { TypeBadge } from "./TypeBadge";

function Preview({ item }: { item: LibraryItem }) {
  switch (previewKind(item)) {
    case "pdf":
      return <PdfPreview item={item} />;
    case "docx":
      return <DocxPreview item={item} />;
    case "image":
      return <ImagePreview item={item} />;
    default:
      return <p className="lib-preview-none">{`Preview not available for ${item.type} files`}</p>;
  }
}

export function LibraryPreview({ item, onBack }: { item: LibraryItem; onBack: () => void }) {
  return (
    <div className="lib-page">
      <div className="lib-detail-header">
        <button type="button" className="lib-back-btn ds-btn ds-btn--sm" onClick={onBack}>
          <ArrowLeft size={14} aria-hidden />
          Back
        </button>
        <h1 className="lib-detail-name">{item.name}</h1>
        <TypeBadge item={item} />
      </div>
      <div className="lib-content lib-content--preview">
        <Preview key={item.id} item={item} />
      </div>
    </div>
  );
}
