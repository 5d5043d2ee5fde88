// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const diagrams = vi.hoisted(() => ({ calls: [] as { code: string; look: unknown }[] }));
vi.mock("../../graphics/mermaid", () => ({
  renderDiagram: async (code: string, look: unknown) => {
    diagrams.calls.push({ code, look });
    if (code.includes("-->>>")) throw new Error("Parse error on line 1");
    return `<svg width="300" height="100"><text>${code}</text></svg>`;
  },
}));

import { CHART_PALETTES, isPaletteChosen, themeChartColors } from "../palettes";
import { rasterizeSvg, rasterScale } from "../../graphics/rasterize";
import { readChartConfig, renderChartPng } from "../chartImage";
import { renderMermaidPng, renderMermaidSvg } from "../../graphics/mermaidImages";

// An <img> that "loads" with the given natural size (0 = none reported), or fails.
function stubImage(size: { width: number; height: number } | "error") {
  class FakeImage {
    onload: (() => void) | null = null;
    onerror: (() => void) | null = null;
    naturalWidth = size === "error" ? 0 : size.width;
    naturalHeight = size === "error" ? 0 : size.height;
    set src(_url: string) {
      setTimeout(() => (size === "error" ? this.onerror?.() : this.onload?.()), 0);
    }
  }
  vi.stubGlobal("Image", FakeImage);
}

interface Drawn {
  width: number;
  height: number;
  ops: string[];
}

// A canvas whose 2D context records what is drawn; `context: false` gives none.
function stubCanvas({ context = true } = {}): Drawn[] {
  const drawn: Drawn[] = [];
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (this: HTMLCanvasElement) {
    if (!context) return null;
    const record: Drawn = { width: this.width, height: this.height, ops: [] };
    drawn.push(record);
    return {
      set fillStyle(v: string) {
        record.ops.push(`fill ${v}`);
      },
      fillRect: (...a: number[]) => record.ops.push(`rect ${a.join(",")}`),
      drawImage: (_img: unknown, ...a: number[]) => record.ops.push(`image ${a.join(",")}`),
    } as unknown as CanvasRenderingContext2D;
  } as never);
  vi.spyOn(HTMLCanvasElement.prototype, "toDataURL").mockImplementation(function (this: HTMLCanvasElement) {
    return `data:image/png;base64,${this.width}x${this.height}`;
  });
  return drawn;
}

let revoked: string[];
beforeEach(() => {
  revoked = [];
  diagrams.calls.length = 0;
  let n = 0;
  vi.spyOn(URL, "createObjectURL").mockImplementation(() => `blob:test/${++n}`);
  vi.spyOn(URL, "revokeObjectURL").mockImplementation((u: string) => void revoked.push(u));
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  document.documentElement.removeAttribute("style");
});

describe("chart colours", () => {
  it("reads the theme's six colours from the root element, trimmed, each falling back on its own", () => {
    document.documentElement.style.setProperty("--chart-1", "  #111111 ");
    document.documentElement.style.setProperty("--chart-4", "#444444");
    expect(themeChartColors()).toEqual(["#111111", "#6EE7B7", "#38BDF8", "#444444", "#FB7185", "#FBBF24"]);
    expect(themeChartColors(null)).toEqual(["#E7AC1E", "#6EE7B7", "#38BDF8", "#A78BFA", "#FB7185", "#FBBF24"]);
  });

  it("lists the palettes in order, the theme one read when asked for", () => {
    expect(CHART_PALETTES.map((p) => p.name)).toEqual(["theme", "gold", "warm", "cool", "pastel", "vibrant"]);
    document.documentElement.style.setProperty("--chart-1", "#abcdef");
    expect(CHART_PALETTES[0].colors[0]).toBe("#abcdef");
    document.documentElement.style.setProperty("--chart-1", "#fedcba");
    expect(CHART_PALETTES[0].colors[0]).toBe("#fedcba");
  });

  it.each([
    ["the same first colour, the rest differing", ["#E7AC1E", "#000"], ["#E7AC1E", "#fff"], true],
    ["another first colour", ["#f59e0b"], ["#E7AC1E"], false],
    ["letter case counts", ["#e7ac1e"], ["#E7AC1E"], false],
    ["an empty current palette", ["#E7AC1E"], [], false],
  ])("marks a palette by its first colour: %s", (_name, palette, current, chosen) => {
    expect(isPaletteChosen(palette, current)).toBe(chosen);
  });
});

describe("rasterizeSvg", () => {
  it.each([
    [2000, 500, 1, 2000, 500],
    [1600, 900, 1, 1600, 900],
    [800, 400, 2, 1600, 800],
    [600, 400, 2, 1200, 800],
    [1000, 333, 1.6, 1600, 533],
    [0, 0, 4 / 3, 1600, 1067],
  ])("a %i px wide picture (%i high) is drawn at scale %d: %i × %i", async (w, h, scale, cw, ch) => {
    if (w > 0) expect(rasterScale(w)).toBeCloseTo(scale);
    stubImage({ width: w, height: h });
    const drawn = stubCanvas();
    expect(await rasterizeSvg("blob:test/picture")).toBe(`data:image/png;base64,${cw}x${ch}`);
    expect(drawn).toEqual([{ width: cw, height: ch, ops: ["fill #ffffff", `rect 0,0,${cw},${ch}`, `image 0,0,${cw},${ch}`] }]);
    expect(revoked).toEqual(["blob:test/picture"]);
  });

  it.each([
    ["cannot be loaded", "error" as const, true],
    ["has no 2D context", { width: 100, height: 100 }, false],
  ])("answers none, the URL released, when the picture %s", async (_name, size, context) => {
    stubImage(size);
    stubCanvas({ context });
    expect(await rasterizeSvg("blob:test/broken")).toBeNull();
    expect(revoked).toEqual(["blob:test/broken"]);
  });
});

describe("renderMermaidSvg and renderMermaidPng", () => {
  it.each([[""], ["   \n\t"]])("blank text %j is no picture, and Mermaid is not asked", async (code) => {
    expect(await renderMermaidSvg(code)).toBeNull();
    expect(await renderMermaidPng(code)).toBeNull();
    expect(diagrams.calls).toEqual([]);
  });

  it("invalid text is no picture", async () => {
    expect(await renderMermaidSvg("graph TD\n  A -->>> B")).toBeNull();
    expect(await renderMermaidPng("graph TD\n  A -->>> B")).toBeNull();
  });

  it("draws through the one diagram renderer with the light export look, and rasterises the result", async () => {
    stubImage({ width: 300, height: 100 });
    stubCanvas();
    expect(await renderMermaidSvg("graph TD\n  A --> B")).toContain("A --> B");
    expect(diagrams.calls[0].look).toEqual({
      theme: "default",
      themeVariables: { primaryColor: "#ff7a1a", background: "#ffffff", primaryTextColor: "#1e1e1e" },
      idPrefix: "export-mermaid-",
      htmlLabels: false,
    });
    expect(await renderMermaidPng("graph TD\n  A --> B")).toBe("data:image/png;base64,600x200");
    expect(revoked).toEqual(["blob:test/1"]);
  });
});

describe("renderChartPng", () => {
  it.each([
    ["JSON that does not parse", "{type: pie"],
    ["no data list", JSON.stringify({ type: "bar", data: "rows" })],
    ["a number", "42"],
    ["text over the size limit", JSON.stringify({ type: "bar", data: [], pad: "x".repeat(1_000_001) })],
  ])("refuses %s", (_name, text) => {
    expect(readChartConfig(text)).toBeNull();
  });

  it("reads defaults for the keys and colours", () => {
    expect(readChartConfig({ type: "line", data: [{ name: "a", value: 1 }], colors: [] })).toEqual({
      type: "line",
      data: [{ name: "a", value: 1 }],
      xKey: "name",
      yKey: "value",
      colors: ["#ff7a1a", "#10b981", "#f59e0b", "#ef4444", "#8b5cf6", "#06b6d4"],
    });
  });

  it("draws a one-record pie off-screen at 600 px and answers it scaled to 1200 px, leaving nothing in the page", async () => {
    stubImage({ width: 600, height: 400 });
    stubCanvas();
    const blobs: Blob[] = [];
    vi.spyOn(URL, "createObjectURL").mockImplementation((blob: Blob | MediaSource) => {
      blobs.push(blob as Blob);
      return "blob:test/chart";
    });
    const png = await renderChartPng(JSON.stringify({ type: "pie", data: [{ label: "Only", n: 5 }], xKey: "label", yKey: "n" }));
    expect(png).toBe("data:image/png;base64,1200x800");
    const svgText = await new Promise<string>((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result));
      reader.readAsText(blobs[0]);
    });
    expect(blobs[0].type).toBe("image/svg+xml;charset=utf-8");
    expect(svgText).toMatch(/^<svg[^>]*width="600"[^>]*height="400"/);
    expect(svgText).toContain("recharts-pie-sector");
    expect(revoked).toEqual(["blob:test/chart"]);
    expect(document.body.children.length).toBe(0);
  });
});
