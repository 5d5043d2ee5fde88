// The top bar's export menu: the formats a document can be downloaded in
// (slides only for a landscape document).
import { ChevronDown } from "lucide-react";

import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../../../components/DropdownMenu";

export type ExportFormat = "pdf" | "docx" | "pptx" | "md";

export interface ExportMenuProps {
  onExport: (format: ExportFormat) => void;
  orientation: "portrait" | "landscape";
}

export const EXPORT_ITEMS: { format: ExportFormat; label: string; hint: string; landscapeOnly?: boolean }[] = [
  { format: "pdf", label: "PDF", hint: "Print-ready document" },
  { format: "docx", label: "Document", hint: "Editable .docx" },
  { format: "pptx", label: "Slides", hint: "Editable .pptx", landscapeOnly: true },
  { format: "md", label: "Markdown", hint: "Plain .md text" },
];

export function exportItemsFor(orientation: "portrait" | "landscape") {
  return EXPORT_ITEMS.filter((item) => !item.landscapeOnly || orientation === "landscape");
}

export function ExportMenu({ onExport, orientation }: ExportMenuProps) {
  return (
    <DropdownMenu modal={false}>
      <DropdownMenuTrigger asChild>
        <button type="button" className="lumrae-export-btn" aria-label="Export document">
          Export
          <ChevronDown size={14} aria-hidden />
        </button>
      </DropdownMenuTrigger>
      {/* Named by its own label, not by the button that opens it. */}
      <DropdownMenuContent className="lumrae-popup" aria-label="Export format" aria-labelledby={undefined} align="end">
        {exportItemsFor(orientation).map((item) => (
          <DropdownMenuItem key={item.format} className="lumrae-popup__item lumrae-popup__item--two" onSelect={() => onExport(item.format)}>
            <span className="lumrae-popup__label">{item.label}</span>
            <span className="lumrae-popup__hint">{item.hint}</span>
          </DropdownMenuItem>
        ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
