import { describe, expect, it } from "vitest";

import { uploadTitle } from "../../files/uploadFlow";
import { NOTE_UPLOAD } from "../../notes/model";
import {
  deleteMessage,
  displayTitle,
  DOCUMENT_TEMPLATES,
  DOCUMENT_UPLOAD,
  filterDocuments,
  formatDocDate,
  readSummaries,
  statusLabel,
  statusModifier,
  templateTitle,
  typeBadge,
} from "../model";

describe("templates", () => {
  it("are the nine in menu order, with their types and titles", () => {
    expect(DOCUMENT_TEMPLATES.map((t) => [t.label, t.docType, templateTitle(t)])).toEqual([
      ["Blank", "document", "Untitled"],
      ["Research Paper", "research_paper", "Research Paper"],
      ["Investment Memo", "investment_memo", "Investment Memo"],
      ["Technical Spec", "technical_spec", "Technical Spec"],
      ["Business Plan", "business_plan", "Business Plan"],
      ["Meeting Notes", "meeting_notes", "Meeting Notes"],
      ["Literature Review", "literature_review", "Literature Review"],
      ["Case Study", "case_study", "Case Study"],
      ["Executive Summary", "executive_summary", "Executive Summary"],
    ]);
  });

  it.each([
    ["Blank", ""],
    [
      "Meeting Notes",
      "<h1>Meeting Notes</h1><p><strong>Date:</strong> </p><p><strong>Attendees:</strong> </p><h2>Agenda</h2><p></p><h2>Discussion</h2><p></p><h2>Decisions</h2><p></p><h2>Action Items</h2><ul><li></li></ul><h2>Next Steps</h2><p></p>",
    ],
    [
      "Executive Summary",
      "<h1>Executive Summary</h1><h2>Overview</h2><p></p><h2>Key Findings</h2><ul><li></li></ul><h2>Recommendations</h2><ul><li></li></ul><h2>Next Steps</h2><p></p>",
    ],
  ])("%s is byte-exact", (label, html) => {
    expect(DOCUMENT_TEMPLATES.find((t) => t.label === label)!.content).toBe(html);
  });

  it("keeps the bare ampersand in two headings", () => {
    const memo = DOCUMENT_TEMPLATES.find((t) => t.label === "Investment Memo")!.content;
    const technical = DOCUMENT_TEMPLATES.find((t) => t.label === "Technical Spec")!.content;
    expect(memo).toContain("<h2>Product & Traction</h2>");
    expect(technical).toContain("<h2>Goals & Non-Goals</h2>");
    expect(DOCUMENT_TEMPLATES.some((t) => t.content.includes("&amp;"))).toBe(false);
  });
});

describe("status", () => {
  it.each([
    ["complete", "Complete", "complete"],
    ["in_progress", "In Progress", "in_progress"],
    ["draft", "Draft", "draft"],
    ["archived", "Draft", "archived"],
    ["", "Draft", "draft"],
    [undefined, "Draft", "draft"],
  ])("%j shows %s with the modifier %s", (status, label, modifier) => {
    expect(statusLabel(status)).toBe(label);
    expect(statusModifier(status)).toBe(modifier);
  });
});

describe("titles and types", () => {
  it.each([
    ["Plan", "document", "Plan", false],
    ["  Plan ", "document", "Plan", false],
    ["", "research_paper", "Untitled Research Paper \u2014 add a title", true],
    ["   ", "", "Untitled Document \u2014 add a title", true],
    ["UnTitled", "meeting_notes", "Untitled Meeting Notes \u2014 add a title", true],
    ["Untitled draft", "document", "Untitled draft", false],
  ])("%j of %j shows %j", (title, type, text, placeholder) => {
    expect(displayTitle(title, type)).toEqual({ text, placeholder });
  });

  it.each([
    ["research_paper", "research paper"],
    ["Case_Study", "Case Study"],
    ["", "document"],
  ])("type %j badges as %j", (type, badge) => {
    expect(typeBadge(type)).toBe(badge);
  });

  it("the delete message quotes the title or Untitled", () => {
    expect(deleteMessage("Plan")).toBe('"Plan" will be permanently deleted. This cannot be undone.');
    expect(deleteMessage("")).toBe('"Untitled" will be permanently deleted. This cannot be undone.');
  });
});

describe("dates", () => {
  it.each([
    ["2026-03-07T12:00:00", "Mar 7"],
    ["2026-12-16T08:30:00", "Dec 16"],
    ["", ""],
    ["garbage", ""],
  ])("%j shows %j", (iso, shown) => {
    expect(formatDocDate(iso)).toBe(shown);
  });
});

describe("list", () => {
  const docs = readSummaries([
    { id: "a", title: "Quarterly Report", doc_type: "document", status: "draft", size_bytes: 3, scope_id: null, updated_at: "" },
    { id: "b", title: "notes", doc_type: "meeting_notes", status: "complete", size_bytes: 3, scope_id: null, updated_at: "" },
  ]);

  it.each([
    ["", ["a", "b"]],
    ["REPORT", ["a"]],
    ["meeting", []],
    ["zzz", []],
  ])("search %j lists %j (titles only)", (search, ids) => {
    expect(filterDocuments(docs, search).map((d) => d.id)).toEqual(ids);
  });

  it("an answer that is no list is a failure, not an empty list", () => {
    expect(() => readSummaries(null)).toThrow();
    expect(() => readSummaries({ error: "x" })).toThrow();
  });
});

describe("uploads", () => {
  it.each([
    ["report.final.md", "report.final"],
    ["my_notes-final.txt", "my notes final"],
    ["q3_sales-report.pdf", "q3 sales report"],
  ])("%s is titled %j", (name, title) => {
    expect(uploadTitle(name)).toBe(title);
  });

  it("documents and notes differ in filters, names, texts and prompts", () => {
    expect(DOCUMENT_UPLOAD.filters[0].extensions).toEqual(["pdf", "txt", "md", "text", "csv"]);
    expect(NOTE_UPLOAD.filters[0].extensions).toEqual(["pdf", "txt", "md", "text"]);
    expect([DOCUMENT_UPLOAD.defaultName, NOTE_UPLOAD.defaultName]).toEqual(["document", "note"]);
    expect([DOCUMENT_UPLOAD.texts.asking, NOTE_UPLOAD.texts.asking]).toEqual([
      "Asking AI to structure the document...",
      "Asking AI to extract key content...",
    ]);
    expect([DOCUMENT_UPLOAD.messagePrefix, NOTE_UPLOAD.messagePrefix]).toEqual(["Raw extracted content from ", "Raw content from "]);
    expect(NOTE_UPLOAD.texts.warming).toBe("The local model is still loading. Try again in a moment.");
  });
});
