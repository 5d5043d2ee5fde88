import { describe, expect, it } from "vitest";

import {
  FAINT_COLOR,
  MAX_LIBRARY_ENTRIES,
  filterItems,
  fileType,
  itemsOf,
  newItem,
  previewKind,
  readEntries,
  readItem,
  removeEntry,
  selectionAfterRemove,
  storedList,
  type LibraryItem,
} from "../model";

const NOW = new Date(2026, 2, 14);
const item = (name: string, id = name): LibraryItem => newItem(`/home/u/${name}`, id, NOW);

describe("file types by the text after the last dot", () => {
  it.each([
    ["report.PDF", "PDF", "#ff4466"],
    ["thesis.docx", "DOCX", "#ff7a1a"],
    ["old.doc", "DOCX", "#ff7a1a"],
    ["book.epub", "EPUB", "#22c55e"],
    ["data.csv", "CSV", "#f97316"],
    ["README.md", "MD", "#6b7490"],
    ["notes.markdown", "MD", "#6b7490"],
    ["photo.JPEG", "Image", "#a855f7"],
    ["logo.svg", "Image", "#a855f7"],
    ["scan.bmp", "Image", "#a855f7"],
    ["archive.tar.gz", "GZ", FAINT_COLOR],
    ["notes.txt", "TXT", FAINT_COLOR],
    ["Makefile", "MAKEFILE", FAINT_COLOR],
    ["trailing.", "FILE", FAINT_COLOR],
  ])("%s is %s", (name, type, color) => {
    expect(fileType(name)).toEqual({ type, color });
  });
});

describe("a new item from the dialog's answer", () => {
  it("takes the name after the last slash and keeps the whole path", () => {
    const made = newItem("/home/u/papers/report.PDF", "id-1", NOW);
    expect(made).toEqual({
      id: "id-1",
      name: "report.PDF",
      path: "/home/u/papers/report.PDF",
      type: "PDF",
      color: "#ff4466",
      dateAdded: NOW.toLocaleDateString(),
    });
  });

  it.each([
    ["/home/u/folder/", "/home/u/folder/", "/home/u/folder/"],
    ["plain.md", "plain.md", "plain.md"],
  ])("path %s gives name %s", (path, name, kept) => {
    const made = newItem(path, "x", NOW);
    expect([made.name, made.path]).toEqual([name, kept]);
  });

  it.each([
    [{ name: "picked.png" }, "picked.png", "Image"],
    [{ name: "" }, "unknown", "UNKNOWN"],
    [{}, "unknown", "UNKNOWN"],
  ])("an entry that is not a path (%j) gives its own name and an empty path", (picked, name, type) => {
    const made = newItem(picked, "x", NOW);
    expect([made.name, made.path, made.type]).toEqual([name, "", type]);
  });
});

describe("reading library.json", () => {
  const good = { id: "a", name: "a.pdf", path: "/h/a.pdf", type: "PDF", color: "#ff4466", dateAdded: "1/2/2026", extra: { kept: true } };
  const stored = [good, 42, null, "text", { name: "no id" }, { id: "", name: "empty id" }, [1, 2], { id: "b", name: "b.png" }];

  it("shows the entries it understands and keeps every entry for the next save, unchanged and in place", () => {
    const entries = readEntries(stored);
    expect(itemsOf(entries).map((i) => i.id)).toEqual(["a", "b"]);
    expect(storedList(entries)).toEqual(stored);
    expect(storedList(entries)[0]).toBe(good);
    // Removing a good entry removes only that one.
    const [, , , , , , , b] = entries;
    expect(storedList(removeEntry(entries, b.item!))).toEqual(stored.slice(0, 7));
  });

  it("fills a missing type and colour from the name and refuses a colour that is not a plain colour", () => {
    expect(readItem({ id: "b", name: "b.png" })).toMatchObject({ type: "Image", color: "#a855f7", path: "", dateAdded: "" });
    expect(readItem({ id: "c", name: "c.pdf", type: "PDF", color: "red;background:url(http://x/y)" })?.color).toBe("#ff4466");
    expect(readItem({ id: "d", name: "d.xyz", type: "XYZ", color: "url(http://x)" })?.color).toBe(FAINT_COLOR);
    expect(readItem({ id: "e", name: "e", type: "E", color: "var(--text-dim)" })?.color).toBe("var(--text-dim)");
  });

  it.each([[null], [{}], ["[]"], [7]])("an answer that is not a list (%j) is an empty library", (answer) => {
    expect(readEntries(answer)).toEqual([]);
  });

  it("refuses a file with more entries than the page lays out", () => {
    expect(() => readEntries(new Array(MAX_LIBRARY_ENTRIES + 1).fill(good))).toThrow(/more than/);
    expect(readEntries(new Array(MAX_LIBRARY_ENTRIES).fill(good))).toHaveLength(MAX_LIBRARY_ENTRIES);
  });
});

describe("searching", () => {
  const items = ["photo.png", "scan.JPG", "pdf-notes.txt", "report.pdf", "thesis.docx"].map((n) => item(n));
  it.each([
    ["image", ["photo.png", "scan.JPG"]],
    ["pdf", ["pdf-notes.txt", "report.pdf"]],
    ["PDF", ["pdf-notes.txt", "report.pdf"]],
    ["THESIS", ["thesis.docx"]],
    ["", ["photo.png", "scan.JPG", "pdf-notes.txt", "report.pdf", "thesis.docx"]],
    ["zzz", []],
  ])("%j shows %j", (search, names) => {
    expect(filterItems(items, search).map((i) => i.name)).toEqual(names);
  });
});

describe("previews by type", () => {
  it.each([
    ["a.pdf", "pdf"],
    ["a.doc", "docx"],
    ["a.DOCX", "docx"],
    ["a.webp", "image"],
    ["a.epub", "none"],
    ["a.txt", "none"],
  ])("%s previews as %s", (name, kind) => {
    expect(previewKind(item(name))).toBe(kind);
  });

  it("removing the item being previewed closes the preview; removing another keeps it", () => {
    const open = item("a.pdf", "1");
    const other = item("b.pdf", "2");
    expect(selectionAfterRemove(open, open)).toBeNull();
    expect(selectionAfterRemove(open, other)).toBe(open);
    expect(selectionAfterRemove(null, other)).toBeNull();
  });
});
