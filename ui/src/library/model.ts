// The Library page's list: references to files on the user's disk (name
// and path), kept whole in library.json. The page reads the entries it
// understands and carries every other entry along untouched, so a save
// never writes back less than the file held.
export interface LibraryItem {
  id: string;
  name: string;
  path: string;
  type: string;
  color: string;
  dateAdded: string;
}

// One stored entry: the item read from it, or null when it is not one, and
// the entry exactly as it came, which is what a save writes back.
export interface LibraryEntry {
  item: LibraryItem | null;
  stored: unknown;
}

// More entries than any hand-kept list reaches; a longer file is refused
// rather than laid out card by card.
export const MAX_LIBRARY_ENTRIES = 10_000;
export const TOO_MANY_ENTRIES = `The library file holds more than ${MAX_LIBRARY_ENTRIES} entries`;

export const FAINT_COLOR = "var(--text-faint)";

const TYPES: [string[], string, string][] = [
  [["pdf"], "PDF", "#ff4466"],
  [["docx", "doc"], "DOCX", "#ff7a1a"],
  [["epub"], "EPUB", "#22c55e"],
  [["csv"], "CSV", "#f97316"],
  [["md", "markdown"], "MD", "#6b7490"],
  [["png", "jpg", "jpeg", "gif", "webp", "svg", "bmp"], "Image", "#a855f7"],
];

/** The text after the last "." of the name, lower-cased; the whole name when it has none. */
export function extensionOf(name: string): string {
  const dot = name.lastIndexOf(".");
  return (dot === -1 ? name : name.slice(dot + 1)).toLowerCase();
}

export function fileType(name: string): { type: string; color: string } {
  const ext = extensionOf(name);
  for (const [exts, type, color] of TYPES) if (exts.includes(ext)) return { type, color };
  return { type: ext === "" ? "FILE" : ext.toUpperCase(), color: FAINT_COLOR };
}

/** The badge colour of a known type, else the faint text colour. */
function typeColor(type: string): string {
  return TYPES.find(([, t]) => t === type)?.[2] ?? FAINT_COLOR;
}

/** The last "/"-separated part of the path, or the whole text when that part is empty. */
export function nameOfPath(path: string): string {
  const last = path.slice(path.lastIndexOf("/") + 1);
  return last === "" ? path : last;
}

export function shortDate(now: Date): string {
  return now.toLocaleDateString();
}

// A colour from the file goes into a style: only plain hex colours and
// custom properties are taken, so no stored text can reach a url().
const SAFE_COLOR = /^(#[0-9a-f]{3,8}|var\(--[a-z0-9-]+\))$/i;

const text = (v: unknown): v is string => typeof v === "string";

/** The item in a stored entry; null for anything without a text id and name. */
export function readItem(stored: unknown): LibraryItem | null {
  if (typeof stored !== "object" || stored === null || Array.isArray(stored)) return null;
  const o = stored as Record<string, unknown>;
  if (!text(o.id) || o.id === "" || !text(o.name)) return null;
  const type = text(o.type) && o.type !== "" ? o.type : fileType(o.name).type;
  const color = text(o.color) && SAFE_COLOR.test(o.color) ? o.color : typeColor(type);
  return {
    id: o.id,
    name: o.name,
    path: text(o.path) ? o.path : "",
    type,
    color,
    dateAdded: text(o.dateAdded) ? o.dateAdded : "",
  };
}

/** The entries of get_library_items' answer; anything but a list reads as none. */
export function readEntries(answer: unknown): LibraryEntry[] {
  if (!Array.isArray(answer)) return [];
  if (answer.length > MAX_LIBRARY_ENTRIES) throw new Error(TOO_MANY_ENTRIES);
  return answer.map((stored) => ({ item: readItem(stored), stored }));
}

/** What save_library_items is sent: every entry as stored. */
export function storedList(entries: LibraryEntry[]): unknown[] {
  return entries.map((e) => e.stored);
}

export function itemsOf(entries: LibraryEntry[]): LibraryItem[] {
  return entries.flatMap((e) => (e.item ? [e.item] : []));
}

// A choice from the file dialog: a path in the application window, or a
// file with only a name where the page cannot learn the path (a browser).
export type PickedEntry = string | { name?: unknown };

export function newItem(picked: PickedEntry, id: string, now: Date): LibraryItem {
  const isPath = typeof picked === "string";
  const name = isPath ? nameOfPath(picked) : text(picked?.name) && picked.name !== "" ? picked.name : "unknown";
  return { id, name, path: isPath ? picked : "", ...fileType(name), dateAdded: shortDate(now) };
}

export function entryOf(item: LibraryItem): LibraryEntry {
  return { item, stored: { ...item } };
}

/** The list without the entry that holds this item (the same object the page shows). */
export function removeEntry(entries: LibraryEntry[], item: LibraryItem): LibraryEntry[] {
  return entries.filter((e) => e.item !== item);
}

/** The item still open after one was removed: none when it was the open one. */
export function selectionAfterRemove(selected: LibraryItem | null, removed: LibraryItem): LibraryItem | null {
  return selected !== null && (selected === removed || selected.id === removed.id) ? null : selected;
}

/** Items whose name or type, lower-cased, contains the search text lower-cased. */
export function filterItems(items: LibraryItem[], search: string): LibraryItem[] {
  const q = search.toLowerCase();
  if (q === "") return items;
  return items.filter((i) => i.name.toLowerCase().includes(q) || i.type.toLowerCase().includes(q));
}

export type PreviewKind = "pdf" | "docx" | "image" | "none";

export function previewKind(item: LibraryItem): PreviewKind {
  if (item.type === "PDF") return "pdf";
  if (item.type === "DOCX") return "docx";
  if (item.type === "Image") return "image";
  return "none";
}

const IMAGE_TYPES: Record<string, string> = {
  png: "image/png",
  jpg: "image/jpeg",
  jpeg: "image/jpeg",
  gif: "image/gif",
  webp: "image/webp",
  svg: "image/svg+xml",
  bmp: "image/bmp",
};

export function imageMime(name: string): string {
  return IMAGE_TYPES[extensionOf(name)] ?? "application/octet-stream";
}
