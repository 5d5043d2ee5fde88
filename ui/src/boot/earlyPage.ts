// The entry page's first module: starts fetching the files of the page
// that the address shows, so they arrive while the rest of the interface
// loads and the shell is drawn. The build lists each page's files in the
// meta element "lumra-page-files"; they are fetched here, not run (the
// page's module runs when the router first renders it). It imports only
// the path table, so it runs as soon as the page is parsed.
import { pageForPath, type PageKey } from "../shell/pagePaths";

export const PAGE_FILES_META = "lumra-page-files";

/** Adds a preload of each file of `page` listed in `listing` (the meta element's JSON); answers the files. */
export function preloadPageFiles(page: PageKey, listing: string, doc: Document = document): string[] {
  let files: unknown;
  try {
    files = (JSON.parse(listing) as Record<string, unknown>)[page];
  } catch {
    return [];
  }
  if (!Array.isArray(files)) return [];
  const added: string[] = [];
  for (const file of files) {
    // Only files of the build itself, by their path from the root.
    if (typeof file !== "string" || !/^\/assets\/[\w.-]+\.(js|css)$/.test(file)) continue;
    const link = doc.createElement("link");
    if (file.endsWith(".css")) {
      link.rel = "preload";
      link.setAttribute("as", "style");
    } else {
      link.rel = "modulepreload";
    }
    link.crossOrigin = "";
    link.href = file;
    doc.head.appendChild(link);
    added.push(file);
  }
  return added;
}

const listing = document.querySelector(`meta[name="${PAGE_FILES_META}"]`)?.getAttribute("content");
const page = pageForPath(window.location.pathname);
if (listing && page) preloadPageFiles(page, listing);
