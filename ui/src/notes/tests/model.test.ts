// @vitest-environment jsdom
import { describe, expect, it } from "vitest";

import {
  deleteMessage,
  editorHtmlFor,
  filterNotes,
  formatNoteTime,
  meaningfulTitle,
  noteFromRecord,
  noteFromSummary,
  noteKind,
  noteStatus,
  PreviewCache,
  projectName,
  sideChatContext,
  sideChatLabel,
  SIDE_CHAT,
  type NoteView,
} from "../model";

const note = (over: Partial<NoteView>): NoteView => ({
  id: "n",
  title: "T",
  content: "",
  pinned: false,
  createdAt: "2026-03-07T15:05:00Z",
  updatedAt: "2026-03-07T15:05:00Z",
  assignedProjectId: null,
  suggestedProjectId: null,
  suggestionDismissed: false,
  ...over,
});

describe("note kinds", () => {
  it.each([
    ["T", "[Voice note \u2014 Idea] buy milk", "idea"],
    ["T", "<p>[IDEA] x</p>", "idea"],
    ["T", "[voice note \u2014 lecture] notes", "lecture"],
    ["T", "[lecture]", "lecture"],
    ["T", "[voice note \u2014 group]", "group"],
    ["T", "[group] [idea]", "idea"],
    ["T", "[quick note] x", "quick"],
    ["My Quick thoughts", "plain", "quick"],
    ["Quick", "[lecture] first match wins", "lecture"],
    // A hyphen is not the em dash.
    ["T", "[voice note - idea]", "standard"],
    ["T", "", "standard"],
  ])("title %j, content %j is %s", (title, content, kind) => {
    expect(noteKind(title, content)).toBe(kind);
  });
});

describe("note status", () => {
  it.each([
    [{ assignedProjectId: "p" }, "assigned"],
    [{ suggestedProjectId: "p" }, "suggested"],
    [{ suggestedProjectId: "p", suggestionDismissed: true }, "unassigned"],
    [{}, "unassigned"],
  ] as const)("%j is %s", (over, status) => {
    expect(noteStatus(note(over))).toBe(status);
  });
});

describe("titles", () => {
  it.each([
    ["  Plan  ", "Plan"],
    ["", null],
    ["   ", null],
    ["UNTITLED", null],
    ["Untitled Note", null],
    ["untitled notes", "untitled notes"],
  ])("%j shows %j", (title, shown) => {
    expect(meaningfulTitle(title)).toBe(shown);
  });

  it("the delete message quotes the trimmed title or Untitled note", () => {
    expect(deleteMessage("  Plan ")).toBe('"Plan" will be permanently deleted. This cannot be undone.');
    expect(deleteMessage(" ")).toBe('"Untitled note" will be permanently deleted. This cannot be undone.');
  });
});

describe("records", () => {
  it("a summary carries its preview as content and its update time twice", () => {
    const n = noteFromSummary({ id: "a", title: "t", preview: "pre", pinned: true, scope_id: "p", updated_at: "U" });
    expect(n).toEqual({ ...note({}), id: "a", title: "t", content: "pre", pinned: true, createdAt: "U", updatedAt: "U", assignedProjectId: "p" });
    const r = noteFromRecord({ id: "b", title: "t", content: "full", tags: [], pinned: false, scope_id: null, created_at: "C", updated_at: "U" });
    expect([r.content, r.createdAt, r.updatedAt, r.assignedProjectId]).toEqual(["full", "C", "U", null]);
  });

  it("a project id not among the projects is Unknown", () => {
    const projects = [{ id: "p", name: "Thesis" }];
    expect(projectName("p", projects)).toBe("Thesis");
    expect(projectName("gone", projects)).toBe("Unknown");
    expect(projectName(null, projects)).toBeNull();
  });
});

describe("plain text into the editor", () => {
  it.each([
    ["one\ntwo\nthree", "<p>one</p><p>two</p><p>three</p>"],
    ["a < b & c\r\nd", "<p>a &lt; b &amp; c</p><p>d</p>"],
    ["<3 & x", "<p>&lt;3 &amp; x</p>"],
    ["line\n\nafter", "<p>line</p><p></p><p>after</p>"],
    ["", ""],
    ["<p>already <b>html</b></p>", "<p>already <b>html</b></p>"],
  ])("%j becomes %j", (content, html) => {
    expect(editorHtmlFor(content)).toBe(html);
  });
});

describe("card previews", () => {
  it.each([
    ["<p>Hello   <b>world</b></p>\n<p>again</p>", "Hello world again"],
    ["", "Empty note"],
    ["<p>  </p>", "Empty note"],
    ["x".repeat(161), "x".repeat(160) + "..."],
    ["😀".repeat(161), "😀".repeat(160) + "..."],
    ["x".repeat(160), "x".repeat(160)],
  ])("%j previews as %j", (content, preview) => {
    expect(new PreviewCache().preview(content)).toBe(preview);
  });

  it("parses inertly: an image's handler never runs and a script is only text", () => {
    const w = window as unknown as { __ran?: boolean };
    const text = new PreviewCache().preview('<img src="x" onerror="window.__ran=true"><script>window.__ran=true</script>ok');
    expect(w.__ran).toBeUndefined();
    expect(text).toContain("ok");
  });

  it("keeps at most the limit and drops the entry inserted first", () => {
    let parses = 0;
    const cache = new PreviewCache(3, (html) => (parses++, html));
    for (const c of ["a", "b", "c"]) cache.preview(c);
    cache.preview("a"); // a hit does not move it
    expect(parses).toBe(3);
    cache.preview("d");
    expect(cache.size).toBe(3);
    expect(cache.has("a")).toBe(false);
    expect(["b", "c", "d"].every((c) => cache.has(c))).toBe(true);
    cache.preview("a");
    expect(parses).toBe(5);
  });
});

describe("dates", () => {
  it.each([
    ["2026-03-07T15:05:00", "Mar 7 at 3:05 PM"],
    ["2026-12-16T00:09:00", "Dec 16 at 12:09 AM"],
    ["not a date", "\u2014"],
    ["", "\u2014"],
  ])("%j shows %j", (iso, shown) => {
    expect(formatNoteTime(iso)).toBe(shown);
  });
});

describe("list filter", () => {
  const notes = [
    note({ id: "a", content: "alpha [idea]", assignedProjectId: "p" }),
    note({ id: "b", content: "beta", title: "quick one" }),
    note({ id: "c", content: "x".repeat(120) }),
  ];
  const base = { activeProjectId: null, search: "", status: "all", kind: "all" } as const;
  const ids = (f: Partial<Parameters<typeof filterNotes>[1]>) => filterNotes(notes, { ...base, ...f }).map((n) => n.id);

  it.each([
    [{}, ["a", "b", "c"]],
    [{ activeProjectId: "p" }, ["a"]],
    [{ activeProjectId: "p", status: "unassigned" }, []],
    [{ status: "suggested" }, []],
    [{ status: "assigned" }, ["a"]],
    [{ kind: "quick" }, ["b"]],
    [{ kind: "idea" }, ["a"]],
    [{ search: "ALPHA" }, ["a"]],
    [{ search: "[idea" }, ["a"]],
  ] as const)("%j lists %j", (f, expected) => {
    expect(ids(f)).toEqual(expected);
  });

  it("searches the whole content where the page has it, not the preview", () => {
    const full = new Map([["c", "x".repeat(130) + " needle"]]);
    expect(ids({ search: "needle" })).toEqual([]);
    expect(ids({ search: "needle", fullContent: (id) => full.get(id) })).toEqual(["c"]);
  });
});

describe("side chat", () => {
  it("has the page's texts", () => {
    expect(SIDE_CHAT).toEqual({
      title: "Ask AI \u2014 Notes",
      emptyDescription: "Ask questions about this note",
      emptyExample: 'e.g. "Summarize this note" or "Expand on the key points"',
      placeholder: "Ask about this note...",
    });
  });

  it.each([
    [
      { id: "n1", title: "Plan", selection: "picked", plainText: "all" },
      '[Context: User selected this section of note "Plan" (id: n1):\npicked]\n\n',
      "Selected: \u201cpicked\u201d",
    ],
    [
      { id: "n1", title: "", selection: "", plainText: "body" },
      '[Context: User is editing note "Untitled" (id: n1). Content:\nbody]\n\n',
      "Note: Untitled",
    ],
    [{ id: null, title: null, selection: "", plainText: "" }, '[Context: User is editing note "Untitled". Content:\n]\n\n', "Note: Untitled"],
  ])("%j", (n, context, label) => {
    expect(sideChatContext(n)).toBe(context);
    expect(sideChatLabel(n)).toBe(label);
  });

  it("cuts the selection at 1,600, the text at 1,200 and the label at 48 characters, on code points", () => {
    const sel = "😀".repeat(2000);
    expect(sideChatContext({ id: "i", title: "T", selection: sel, plainText: "" })).toBe(
      `[Context: User selected this section of note "T" (id: i):\n${"😀".repeat(1600)}]\n\n`,
    );
    expect(sideChatContext({ id: "i", title: "T", selection: "", plainText: "y".repeat(1300) })).toContain(`\n${"y".repeat(1200)}]`);
    expect(sideChatLabel({ id: "i", title: "T", selection: sel, plainText: "" })).toBe(`Selected: \u201c${"😀".repeat(48)}\u2026\u201d`);
    expect(sideChatLabel({ id: "i", title: "T", selection: "z".repeat(48), plainText: "" })).toBe(`Selected: \u201c${"z".repeat(48)}\u201d`);
  });
});
