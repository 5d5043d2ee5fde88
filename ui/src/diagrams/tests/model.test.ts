import { describe, expect, it } from "vitest";

import { dataUrlToBlob, filterByTitle, formatDate, imageBaseName, nextStatus, readDiagramSummaries, sideChatContext, statusLabel } from "../model";

describe("the list", () => {
  it("keeps diagrams and charts in the order received, never other documents", () => {
    const answer = [
      { id: "1", title: "Flow", doc_type: "diagram" },
      { id: "2", title: "Report with a chart", doc_type: "document", content: '<div data-type="chart-block" data-chart-config="{}"></div>' },
      { id: "3", title: "Sales", doc_type: "chart", status: "complete" },
      null,
      { id: "4", doc_type: "text" },
    ];
    expect(readDiagramSummaries(answer).map((d) => d.id)).toEqual(["1", "3"]);
    expect(() => readDiagramSummaries({})).toThrow();
  });

  it("searches titles without regard to case", () => {
    const docs = [{ title: "Sales Q1" }, { title: "Flow" }];
    expect(filterByTitle(docs, "sALES")).toEqual([{ title: "Sales Q1" }]);
    expect(filterByTitle(docs, "")).toBe(docs);
  });

  it.each([
    [undefined, "Draft", "in_progress"],
    ["", "Draft", "in_progress"],
    ["draft", "Draft", "in_progress"],
    ["in_progress", "In Progress", "complete"],
    ["complete", "Complete", "draft"],
    ["archived", "Draft", "in_progress"],
  ])("status %j shows %j and cycles to %j", (status, label, next) => {
    expect(statusLabel(status)).toBe(label);
    expect(nextStatus(status)).toBe(next);
  });

  it("shows dates as short month, day and year, and nothing for none", () => {
    expect(formatDate("2026-03-07T12:00:00Z")).toBe("Mar 7, 2026");
    expect(formatDate("")).toBe("");
    expect(formatDate("not a date")).toBe("");
  });
});

describe("downloads", () => {
  it.each([
    ["Q1/Q2 sales?", "Q1Q2 sales"],
    ["???", "diagram"],
    ["  Flow_chart-2  ", "Flow_chart-2"],
    ["Übersicht 2026", "Übersicht 2026"],
    ["../../etc/passwd", "etcpasswd"],
  ])("title %j is saved as %j", (title, name) => {
    expect(imageBaseName(title)).toBe(name);
  });

  it("turns a data URL into bytes of its own type, PNG when the head names none", async () => {
    const blob = dataUrlToBlob("data:image/jpeg;base64,AAEC");
    expect(blob.type).toBe("image/jpeg");
    expect([...new Uint8Array(await blob.arrayBuffer())]).toEqual([0, 1, 2]);
    expect(dataUrlToBlob("data:base64,AAEC").type).toBe("image/png");
  });
});

describe("side chat context", () => {
  it("names the diagram, its id and the first 1,200 characters of code", () => {
    const code = "x".repeat(1300);
    const text = sideChatContext("diagram", "Flow", "d1", code);
    expect(text).toBe(`[Context: User is viewing diagram "Flow" (id: d1). Mermaid code:\n${"x".repeat(1200)}]\n\n`);
    expect(sideChatContext("diagram", "Flow", null, "a")).toBe('[Context: User is viewing diagram "Flow". Mermaid code:\na]\n\n');
    expect(sideChatContext("chart", "Sales", "c1", "{}")).toMatch(/^\[Context: User is viewing chart "Sales" \(id: c1\)\./);
  });
});
