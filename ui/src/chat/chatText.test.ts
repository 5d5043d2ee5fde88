// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";

import { parseMarkdown } from "../components/markdown";
import { sanitizeSvg } from "../engines/graphics/mermaid";
import { bytesToBase64, BASE64_SLICE } from "../files/imageBase64";
import { SAVED_SOURCES_KEY, saveSource } from "./savedSources";
import { streamSegments } from "./streamSegments";
import { formatDuration, timingLine } from "./timing";
import { parseChartResult, parseDiagramResult, parseSources, sourceHost, toolCardFor } from "./toolResults";
import type { TurnTiming } from "../services/chat/types";

describe("timing line", () => {
  it.each([
    [950, "950 ms"],
    [9540, "9.5 s"],
    [12_600, "13 s"],
    [999.4, "999 ms"],
    [10_000, "10 s"],
  ])("%d ms reads %s", (ms, text) => {
    expect(formatDuration(ms)).toBe(text);
  });

  it.each<[string, TurnTiming, string]>([
    ["decode rate wins", { elapsed_ms: 4200, ttft_ms: 300, decode_tok_per_s: 15.6, est_tok_per_s: 9 }, "4.2 s · first token in 300 ms · ~16 tok/s"],
    ["a decode rate of 0 shows none, whatever the estimate", { elapsed_ms: 950, ttft_ms: 950, decode_tok_per_s: 0, est_tok_per_s: 40 }, "950 ms · first token in 950 ms"],
    ["a null decode rate shows none", { elapsed_ms: 950, ttft_ms: 0, decode_tok_per_s: null, est_tok_per_s: 40 }, "950 ms"],
    ["without a decode rate the estimate", { elapsed_ms: 12_600, ttft_ms: 0, est_tok_per_s: 7.4 }, "13 s · ~7 tok/s"],
  ])("%s", (_n, timing, line) => {
    expect(timingLine(timing)).toBe(line);
  });
});

describe("tool results", () => {
  it.each([
    ["Chart 'Sales 2024': bar with 4 data points", { title: "Sales 2024", type: "bar" }],
    ["Chart  'Q1 — Q4' :   line   with 12   data points — looks fine", { title: "Q1 — Q4", type: "line" }],
    ["Error: no data", { title: "Chart", type: "bar" }],
  ])("chart text %j", (text, out) => {
    expect(parseChartResult(text)).toEqual(out);
  });

  it.each([
    ["DIAGRAM_START|Login|sequence||sequenceDiagram\n  A->>B: hi\n  B-->>A: ok|DIAGRAM_END", { title: "Login", type: "sequence", code: "sequenceDiagram\n  A->>B: hi\n  B-->>A: ok" }],
    ["DIAGRAM_START|||||DIAGRAM_END", { title: "", type: "", code: "" }],
    ["Error: the model returned nothing", { title: "Diagram", type: "flowchart", code: null }],
  ])("diagram text %j", (text, out) => {
    expect(parseDiagramResult(text)).toEqual(out);
  });

  it("reads numbered results with their snippets, cutting the tracking tail", () => {
    const text = [
      "Search results for 'lyon':",
      "1. Lyon — Wikipedia — https://en.wikipedia.org/wiki/Lyon",
      "   City in France.",
      "",
      "2. Visit Lyon — https://www.visiterlyon.com/?a=1&rut=abc123",
      "   Tourism office.",
      "3. Bare — https://bare.example/x&amp;rut=zz",
      "4. Ftp is no source — ftp://files.example/",
      "   ignored",
      "5. No snippet — http://plain.example/page",
      "6. Next line is a result — https://six.example/",
      "7. Seven — https://seven.example/",
    ].join("\n");
    expect(parseSources(text)).toEqual([
      { title: "Lyon — Wikipedia", url: "https://en.wikipedia.org/wiki/Lyon", snippet: "City in France." },
      { title: "Visit Lyon", url: "https://www.visiterlyon.com/?a=1", snippet: "Tourism office." },
      { title: "Bare", url: "https://bare.example/x", snippet: "" },
      { title: "No snippet", url: "http://plain.example/page", snippet: "" },
      { title: "Next line is a result", url: "https://six.example/", snippet: "" },
      { title: "Seven", url: "https://seven.example/", snippet: "" },
    ]);
    expect(sourceHost("https://www.visiterlyon.com/?a=1")).toBe("visiterlyon.com");
    expect(sourceHost("https://www.www.example.org/")).toBe("www.example.org");
  });

  it.each<[string | undefined, string, string]>([
    ["web_search", "", "loading"],
    ["anything", "", "loading"],
    ["generate_chart", "Chart 'x': bar with 1 data points", "chart"],
    ["generate_diagram", "Error: failed", "diagram"],
    ["web_search", "Search results for 'x':", "sources"],
    ["web_search", "Error: offline", "none"],
    ["web_search", "No results found for 'x'", "none"],
    ["create_note", "Created", "none"],
  ])("%s with %j shows %s", (tool, content, card) => {
    expect(toolCardFor(tool, content)).toBe(card);
  });
});

describe("saved sources", () => {
  const source = { title: "Lyon", url: "https://lyon.example/", snippet: "City" };

  it("saves newest first and keeps one entry per address", () => {
    saveSource(source, "p1");
    saveSource({ ...source, title: "Again" }, null);
    saveSource({ title: "Paris", url: "https://paris.example/", snippet: "" }, null);
    const list = JSON.parse(localStorage.getItem(SAVED_SOURCES_KEY)!);
    expect(list.map((s: { title: string; projectId: string | null }) => [s.title, s.projectId])).toEqual([
      ["Paris", null],
      ["Lyon", "p1"],
    ]);
    expect(list[1].id).toMatch(/^[0-9a-f-]{36}$/);
    expect(Number.isNaN(Date.parse(list[1].savedAt))).toBe(false);
  });

  it("leaves an unreadable list as it was", () => {
    localStorage.setItem(SAVED_SOURCES_KEY, "{broken");
    saveSource(source, null);
    expect(localStorage.getItem(SAVED_SOURCES_KEY)).toBe("{broken");
  });

  it("a webview that refuses storage saves nothing and throws nothing", () => {
    const spy = vi.spyOn(window, "localStorage", "get").mockImplementation(() => {
      throw new DOMException("The operation is insecure.", "SecurityError");
    });
    try {
      expect(() => saveSource(source, null)).not.toThrow();
    } finally {
      spy.mockRestore();
    }
  });
});

describe("image bytes", () => {
  it.each([0, 1, 2, 3, BASE64_SLICE - 1, BASE64_SLICE, BASE64_SLICE + 1, 3 * BASE64_SLICE + 7])("%i bytes encode as Node does", (n) => {
    const bytes = Uint8Array.from({ length: n }, (_, i) => (i * 131 + 7) & 0xff);
    expect(bytesToBase64(bytes)).toBe(Buffer.from(bytes).toString("base64"));
  });
});

describe("stream pieces", () => {
  // Texts from pieces that Markdown treats specially, in every mix.
  const TOKENS = ["```", "```js\n", "\n", "\n\n", "- ", "1. ", "# ", "word", "**b**", "`c`", " ", "x\n\n\n"];
  function randomText(seed: number, length: number): string {
    let s = seed;
    let out = "";
    for (let i = 0; i < length; i++) {
      s = (s * 1103515245 + 12345) & 0x7fffffff;
      out += TOKENS[s % TOKENS.length];
    }
    return out;
  }

  it("Markdown reads the pieces as it reads the whole text", () => {
    for (let seed = 1; seed <= 1500; seed++) {
      const text = randomText(seed, 10 + (seed % 60));
      const pieces = streamSegments(text, 1);
      expect(pieces.join("\n")).toBe(text);
      expect(pieces.flatMap((p) => parseMarkdown(p))).toEqual(parseMarkdown(text));
    }
  });

  it("cuts only past the minimum size and never inside a fence", () => {
    expect(streamSegments("short\n\ntext")).toEqual(["short\n\ntext"]);
    const para = "a".repeat(30);
    const fenced = `${para}\n\`\`\`\n${para}\n\n${para}\n\`\`\`\n`;
    expect(streamSegments(`${para}\n\n${fenced}\n${para}`, 20)).toEqual([`${para}\n`, fenced, para]);
    // Not before a fence, nor before nothing.
    expect(streamSegments(`${para}\n\n\`\`\`x\`\`\`\n\n`, 20)).toEqual([`${para}\n\n\`\`\`x\`\`\`\n\n`]);
  });
});

describe("diagram pictures", () => {
  it("keep their HTML labels and lose handlers, scripts and script addresses", async () => {
    const svg =
      '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"><style>.a{fill:red}</style>' +
      '<script>window.__svg=1</script><a xlink:href="javascript:alert(1)" href="javascript:alert(2)"><g class="node" onclick="alert(3)">' +
      '<foreignObject width="10" height="10"><div xmlns="http://www.w3.org/1999/xhtml"><span class="nodeLabel"><img src="x" onerror="alert(4)">Label</span></div></foreignObject>' +
      '</g></a><image href="data:text/html,evil"/><animate attributeName="href" to="javascript:alert(5)"/></svg>';
    const box = document.createElement("div");
    box.innerHTML = await sanitizeSvg(svg);
    expect(box.querySelector("foreignObject span.nodeLabel")!.textContent).toBe("Label");
    expect(box.querySelector("style")).not.toBeNull();
    expect(box.querySelector("script, animate")).toBeNull();
    // A data address stays only where it can be nothing but a picture.
    for (const el of box.querySelectorAll("*"))
      for (const attr of el.attributes) {
        expect(attr.name.startsWith("on")).toBe(false);
        expect(attr.value).not.toMatch(/^\s*javascript:/i);
        if (/^\s*data:/i.test(attr.value)) expect(["img", "image"]).toContain(el.tagName.toLowerCase());
      }
  });
});
