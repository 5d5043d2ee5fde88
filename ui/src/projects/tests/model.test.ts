import { describe, expect, it } from "vitest";

import type { ProjectInfo } from "../../services/activeProject";
import {
  addAttachments,
  ATTACHMENT_TOO_LONG,
  fileAttachment,
  MAX_ATTACHMENT_TEXT,
  MAX_ATTACHMENTS,
  readAttachments,
  storedForm,
  TOO_MANY_ATTACHMENTS,
  urlAttachment,
} from "../attachments";
import { existingProfiles, readMraConfig, writeMraConfig } from "../mraConfig";
import { filterProjects, formatProjectDate } from "../projectList";
import { addManualTask, milestoneTasks, setDeadline } from "../taskEdits";
import { tasksByDay, upcomingTasks } from "../calendar";
import { readProjectNotes, splitDocuments } from "../linkedItems";

const project = (id: string, name: string, domain = "", description = ""): ProjectInfo => ({
  id, name, description, domain, modelContext: null, createdAt: "2026-03-07T10:00:00Z", updatedAt: "",
});

describe("M.R.A. profile text", () => {
  it.each([
    ["absent", null, { topic: "", industry: "", details: "" }],
    ["empty", "", { topic: "", industry: "", details: "" }],
    ["not JSON", "Biology course, be brief", { topic: "", industry: "", details: "" }],
    ["JSON but not an object", "[1,2]", { topic: "", industry: "", details: "" }],
    ["a missing key", '{"topic":"Cells","details":"Year 2"}', { topic: "Cells", industry: "", details: "Year 2" }],
    ["a key of another type", '{"topic":7,"industry":"Research","details":"x"}', { topic: "", industry: "Research", details: "x" }],
  ])("reads %s", (_name, stored, expected) => {
    expect(readMraConfig(stored)).toEqual(expected);
  });

  it("writes exactly the three keys in order", () => {
    expect(writeMraConfig({ details: "d", topic: "t", industry: "i", extra: 1 } as never)).toBe('{"topic":"t","industry":"i","details":"d"}');
  });
});

describe("existing profiles", () => {
  it("keeps projects with a domain, in order, first of each topic and industry", () => {
    const list = [
      project("a", "Cells", "Research", "Year 2"),
      project("b", "No domain"),
      project("c", "Cells", "Research", "again"),
      project("d", "Cells", "Teaching"),
    ];
    expect(existingProfiles(list)).toEqual([
      { id: "a", topic: "Cells", industry: "Research", details: "Year 2" },
      { id: "d", topic: "Cells", industry: "Teaching", details: "" },
    ]);
  });
});

describe("project search", () => {
  const list = [project("a", "Thesis", "Academic Research"), project("b", "Garden"), project("c", "Launch", "Marketing")];
  it.each([
    ["", ["a", "b", "c"]],
    ["THES", ["a"]],
    ["research", ["a"]],
    ["mark", ["c"]],
    ["zzz", []],
  ])("%j finds %j", (search, ids) => {
    expect(filterProjects(list, search).map((p) => p.id)).toEqual(ids);
  });

  it("shows a dash for a date it cannot read", () => {
    expect(formatProjectDate("not a date")).toBe("\u2014");
    expect(formatProjectDate("2026-03-07T12:00:00Z")).toBe("Mar 7");
  });
});

describe("attachments as stored", () => {
  const good = { id: "1", type: "url", name: "https://a.org", value: "https://a.org" };
  it.each([
    ["null", null, [], []],
    ["an object", { 0: good }, [], []],
    ["a text", JSON.stringify([good]), [], []],
    [
      "a mixed array",
      [good, null, 3, { ...good, id: 2 }, { ...good, type: "folder" }, [good]],
      [good],
      [null, 3, { ...good, id: 2 }, { ...good, type: "folder" }, [good]],
    ],
  ])("reads %s", (_n, stored, items, unreadable) => {
    expect(readAttachments(stored)).toEqual({ items, unreadable });
  });

  it("keeps what is stored, however long or many: the next save writes it all back", () => {
    const long = { ...good, value: "h".repeat(9000), extra: "kept" };
    const many = Array.from({ length: 600 }, (_, i) => ({ ...good, id: String(i) }));
    const stored = [long, ...many, "odd"];
    const read = readAttachments(stored);
    expect(read.items).toHaveLength(601);
    expect(storedForm(read)).toEqual(stored);
  });

  it.each([
    ["a link over the text bound", [], [{ ...good, name: "h".repeat(MAX_ATTACHMENT_TEXT + 1), value: "h".repeat(MAX_ATTACHMENT_TEXT + 1) }], ATTACHMENT_TOO_LONG],
    ["one more than the count bound", Array.from({ length: MAX_ATTACHMENTS }, (_, i) => ({ ...good, id: String(i) })), [good], TOO_MANY_ATTACHMENTS],
  ])("refuses to add %s, with a message, changing nothing", (_case, items, added, error) => {
    expect(addAttachments(items as never, added as never)).toEqual({ ok: false, error });
  });

  it("adds up to the bounds, a text of exactly the bound included", () => {
    const edge = { ...good, value: "h".repeat(MAX_ATTACHMENT_TEXT) };
    const items = Array.from({ length: MAX_ATTACHMENTS - 1 }, (_, i) => ({ ...good, id: String(i) })) as never[];
    const outcome = addAttachments(items, [edge as never]);
    expect(outcome.ok && outcome.items.at(-1)).toEqual(edge);
  });

  it.each([
    ["example.org", "https://example.org"],
    ["  www.example.org/a ", "https://www.example.org/a"],
    ["http://plain.org", "http://plain.org"],
    ["https://safe.org", "https://safe.org"],
    ["httpbin.org", "httpbin.org"],
  ])("the link %j is stored as %j", (typed, url) => {
    expect(urlAttachment(typed, () => "u")).toEqual({ id: "u", type: "url", name: url, value: url });
  });

  it("adds nothing for a blank link; names a file by its last part", () => {
    expect(urlAttachment("   ")).toBeNull();
    expect(fileAttachment("/home/a/report.pdf", () => "f")).toEqual({ id: "f", type: "file", name: "report.pdf", value: "/home/a/report.pdf" });
    expect(fileAttachment("/home/a/", () => "f").name).toBe("unknown");
  });
});

describe("task list edits", () => {
  it("ignores a blank task, stores a deadline only when one is given", () => {
    expect(addManualTask([], "   ", "2026-03-07")).toEqual({ status: "blank" });
    const withDate = addManualTask([], "  Draft  ", "2026-03-07", 1000);
    expect(withDate).toEqual({ status: "added", tasks: [{ id: "task-1000", text: "Draft", done: false, source: "Manual", priority: "medium", deadline: "2026-03-07" }] });
    const noDate = addManualTask([], "Read", "", 1000);
    expect(noDate.status === "added" && Object.keys(noDate.tasks[0])).toEqual(["id", "text", "done", "source", "priority"]);
  });

  it("gives two tasks added in one millisecond different ids", () => {
    const first = addManualTask([], "a", "", 5);
    const second = first.status === "added" ? addManualTask(first.tasks, "b", "", 5) : first;
    expect(second.status === "added" && second.tasks.map((t) => t.id)).toEqual(["task-5", "task-6"]);
  });

  it("refuses a task past the stored limit rather than losing it", () => {
    const full = Array.from({ length: 500 }, (_, i) => ({ id: `t${i}`, text: "x" }));
    expect(addManualTask(full, "one more", "")).toEqual({ status: "full" });
  });

  it("makes one milestone from key dates that have both label and date", () => {
    const tasks = milestoneTasks(
      [
        { id: "1", label: " First draft due ", date: "2026-04-01" },
        { id: "2", label: "Label only", date: "" },
        { id: "3", label: "  ", date: "2026-05-01" },
      ],
      () => "uuid",
    );
    expect(tasks).toEqual([{ id: "task-uuid", text: "First draft due", done: false, source: "Milestone", priority: "high", deadline: "2026-04-01" }]);
  });

  it("clearing a deadline removes the key", () => {
    const tasks = [{ id: "a", text: "x", done: false, deadline: "2026-03-07" }];
    expect("deadline" in setDeadline(tasks, "a", "")[0]).toBe(false);
    expect(setDeadline(tasks, "a", "2026-03-09")[0].deadline).toBe("2026-03-09");
  });
});

describe("calendar lists", () => {
  const t = (id: string, deadline?: string, done = false) => ({ id, text: id, done, ...(deadline ? { deadline } : {}) });
  it("upcoming: open tasks with a deadline, by date, ties in list order, at most eight", () => {
    const list = [t("late", "2026-05-01"), t("none"), t("done", "2026-01-01", true), t("b1", "2026-02-01"), t("b2", "2026-02-01"), t("a", "2026-01-15")];
    expect(upcomingTasks(list).map((x) => x.id)).toEqual(["a", "b1", "b2", "late"]);
    expect(upcomingTasks(Array.from({ length: 12 }, (_, i) => t(`x${i}`, "2026-01-01")))).toHaveLength(8);
  });

  it("groups tasks by their deadline day in list order", () => {
    const days = tasksByDay([t("a", "2026-03-07"), t("b"), t("c", "2026-03-07", true)]);
    expect([...days.keys()]).toEqual(["2026-03-07"]);
    expect(days.get("2026-03-07")!.map((x) => x.id)).toEqual(["a", "c"]);
  });
});

describe("linked items", () => {
  it("splits diagrams and charts from documents", () => {
    const docs = ["diagram", "chart", "diagram", "document", "research_paper", ""].map((doc_type, i) => ({ id: String(i), title: "", doc_type, status: "", updated_at: "" }));
    const { documents, graphics } = splitDocuments(docs);
    expect([documents.length, graphics.length]).toEqual([3, 3]);
  });

  it("keeps only the notes tagged to the project", () => {
    const notes = [{ id: "1", title: "Mine", scope_id: "p" }, { id: "2", title: "Loose", scope_id: null }, { id: "3", title: "Other", scope_id: "q" }];
    expect(readProjectNotes(notes, "p").map((n) => n.id)).toEqual(["1"]);
  });
});
