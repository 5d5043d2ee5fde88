// @vitest-environment jsdom
import { fireEvent, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";

import { legacyReplacement } from "../blocks/legacy/convertLegacy";
import { mountDoc, storedParagraph } from "./fixtures/blockDoc";

const legacy = (fields: unknown) => ({ type: "legacy-block", version: 1, fields });
const CONFIG = { type: "pie", title: "Share", data: [{ name: "a", value: 1 }] };

describe("what a legacy block becomes", () => {
  it.each([
    [
      "a picture, its fields read and the rest empty",
      { kind: "image", data: { src: "https://example.com/a.png", alt: "A", width: 300, caption: "Cap", extra: 1 } },
      { type: "image-block", payload: { src: "https://example.com/a.png", alt: "A", width: 300, layout: "inline", caption: "Cap", freePosition: null, path: null } },
    ],
    [
      "a picture without data",
      { kind: "image" },
      { type: "image-block", payload: { src: "", alt: "", width: null, layout: "inline", caption: "", freePosition: null, path: null } },
    ],
    [
      "a picture with a script address, without it",
      { kind: "image", data: { src: "javascript:alert(1)", layout: "free", freePosition: { x: 5, y: 6 } } },
      { type: "image-block", payload: { src: "", alt: "", width: null, layout: "free", caption: "", freePosition: { x: 5, y: 6 }, path: null } },
    ],
    ["a chart with a config inside", { kind: "chart", data: { config: CONFIG, other: 1 } }, { type: "chart-block", payload: { config: CONFIG } }],
    ["a chart whose data is a configuration itself", { kind: "chart", data: CONFIG }, { type: "chart-block", payload: { config: CONFIG } }],
    ["a chart with only a title", { kind: "chart", data: { title: "T" } }, { type: "chart-block", payload: { config: { title: "T" } } }],
    ["a chart with nothing of a chart, the default chart", { kind: "chart", data: { colour: "red" } }, { type: "chart-block", payload: null }],
    ["a flowchart", { kind: "diagram", data: { code: "graph TD\n  A-->B" } }, { type: "diagram-block", payload: { code: "graph TD\n  A-->B" } }],
    ["a flowchart without code", { kind: "diagram", data: {} }, { type: "diagram-block", payload: { code: "" } }],
    ["a spreadsheet, unbound", { kind: "spreadsheet", data: { id: "old" } }, { type: "table-block", payload: { spreadsheetId: "", sheetId: "", title: "Imported spreadsheet" } }],
    ["an unknown kind, nothing", { kind: "video", data: {} }, null],
    ["no kind, nothing", {}, null],
  ])("%s", (_case, fields, replacement) => {
    expect(legacyReplacement(fields as never)).toEqual(replacement);
  });
});

describe("the legacy block", () => {
  it.each([
    ["image", "Picture"],
    ["chart", "Chart"],
    ["diagram", "Flowchart"],
    ["spreadsheet", "Table"],
  ])("labels kind %s as %s, with the note and its three buttons", (kind, label) => {
    mountDoc(legacy({ kind, data: {} }));
    const box = document.querySelector("[data-legacy-block='true']") as HTMLElement;
    expect(box.querySelector(".legacy-block__kind")?.textContent).toBe(label);
    expect(screen.getByText("from an older document — convert to use the new format")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Convert →" }).title).toBe("Replace with the new block");
    expect(screen.getByRole("button", { name: "Discard" }).title).toBe("Remove this block");
    expect(screen.getByRole("button", { name: "Show source" }).textContent).toBe("▸");
  });

  it.each([
    ["a chart whose data is a configuration", { kind: "chart", data: CONFIG }, { type: "chart-block", version: 1, payload: { config: CONFIG } }],
    ["a spreadsheet", { kind: "spreadsheet", data: {} }, { type: "table-block", version: 1, payload: { spreadsheetId: "", sheetId: "", title: "Imported spreadsheet" } }],
  ])("converts %s in one update, in its place", async (_case, fields, stored) => {
    const { last, states } = mountDoc(storedParagraph("Before"), legacy(fields), storedParagraph("After"));
    const before = states.length;
    fireEvent.click(screen.getByRole("button", { name: "Convert →" }));
    await waitFor(() => expect(last().map((c) => c.type)).toEqual(["paragraph", stored.type, "paragraph"]));
    expect(last()[1]).toEqual(stored);
    expect(states.length).toBe(before + 1);
    expect(document.querySelector("[data-legacy-block]")).toBeNull();
  });

  it("leaves a block of an unknown kind in place on Convert, and Discard removes it", async () => {
    const { last } = mountDoc(storedParagraph("Before"), legacy({ kind: "video", data: {} }));
    fireEvent.click(screen.getByRole("button", { name: "Convert →" }));
    await new Promise((r) => setTimeout(r, 0));
    expect(document.querySelector("[data-legacy-block]")).not.toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Discard" }));
    await waitFor(() => expect(last().map((c) => c.type)).toEqual(["paragraph"]));
  });

  it("shows the original markup sanitised: no script, handler, frame or link target", async () => {
    const html = '<p>Old <b>table</b></p><img src="x" onerror="window.__ran=1"><script>window.__ran=2</script><iframe srcdoc="x"></iframe><a href="javascript:alert(1)">link</a><a href="https://example.com">web</a>';
    mountDoc(legacy({ kind: "spreadsheet", data: {}, originalHtml: html }));
    fireEvent.click(screen.getByRole("button", { name: "Show source" }));
    const source = await screen.findByRole("region", { name: "Original source" });
    await waitFor(() => expect(source.querySelector("b")?.textContent).toBe("table"));
    expect(source.querySelector("script, iframe, [onerror], [href]")).toBeNull();
    expect(source.textContent).toContain("link");
    // An unnamed picture of the old markup is shown as decoration.
    expect(source.querySelector("img")?.getAttribute("alt")).toBe("");
    expect((window as { __ran?: number }).__ran).toBeUndefined();
    fireEvent.click(screen.getByRole("button", { name: "Hide source" }));
    expect(screen.queryByRole("region", { name: "Original source" })).toBeNull();
  });

  it("shows no picture or media the source would fetch from elsewhere; inline and own pictures stay", async () => {
    const inline = "data:image/png;base64,iVBORw0KGgo=";
    const html = [
      '<p>Chart <img src="https://tracker.example/pixel.png" alt="pixel">',
      '<img src="//cdn.example/x.png"><img src="http://plain.example/a.gif">',
      `<img src="${inline}" alt="kept"><img src="/images/own.png" alt="own"></p>`,
      '<table background="https://bg.example/t.png"><tr><td background="https://bg.example/c.png">cell</td></tr></table>',
      '<video poster="https://media.example/p.jpg" src="https://media.example/v.mp4"></video><audio src="https://media.example/a.mp3"></audio>',
    ].join("");
    mountDoc(legacy({ kind: "image", data: {}, originalHtml: html }));
    fireEvent.click(screen.getByRole("button", { name: "Show source" }));
    const source = await screen.findByRole("region", { name: "Original source" });
    await waitFor(() => expect(source.textContent).toContain("cell"));
    expect([...source.querySelectorAll("img")].map((i) => i.getAttribute("alt"))).toEqual(["kept", "own"]);
    expect(source.innerHTML).not.toMatch(/example/);
    expect(source.querySelector("video, audio, [background], [poster]")).toBeNull();
  });
});
