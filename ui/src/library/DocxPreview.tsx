// A DOCX (or .doc) file converted to sanitised HTML. Link presses open
// outside the interface, never in the window itself.
import type { MouseEvent } from "react";

import { openExternalUrl } from "../api";
import { docxToHtml } from "./docxHtml";
import type { LibraryItem } from "./model";
import { PreviewFailed } from "./PreviewFailed";
import { useItemContent } from "./useFileBytes";

function openLinkOutside(e: MouseEvent<HTMLDivElement>) {
  const link = (e.target as Element).closest?.("a");
  if (!link) return;
  e.preventDefault();
  openExternalUrl(link.getAttribute("href"));
}

export function DocxPreview({ item }: { item: LibraryItem }) {
  const html = useItemContent(item, docxToHtml, "Failed to convert DOCX:");
  if (html.status === "failed") return <PreviewFailed message="Failed to load document" error={html.error} />;
  if (html.status === "loading") return <p className="lib-preview-loading">Loading...</p>;
  return <div className="lib-docx ds-prose" onClick={openLinkOutside} dangerouslySetInnerHTML={{ __html: html.value }} />;
}
