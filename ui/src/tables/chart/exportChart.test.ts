// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

const saved = vi.hoisted(() => [] as { blob: Blob; name: string }[]);
vi.mock("../../files/download", async (actual) => ({
  ...(await actual<typeof import("../../files/download")>()),
  downloadBlob: async (blob: Blob, name: string) => {
    saved.push({ blob, name });
    return { saved: null };
  },
}));

import { exportChartPng, serialiseChartSvg } from "./exportChart";

const NS = "http://www.w3.org/2000/svg";
let ops: string[];
let svgSeen: Blob[];

function preview(): HTMLDivElement {
  const box = document.createElement("div");
  box.innerHTML = `<div class="recharts-wrapper"><svg xmlns="${NS}" class="recharts-surface" width="400" height="240"><text fill="var(--text-dim)">Ada</text><rect fill="#10b981"/></svg></div>`;
  document.body.appendChild(box);
  return box;
}

beforeEach(() => {
  ops = [];
  svgSeen = [];
  saved.length = 0;
  class FakeImage {
    onload: (() => void) | null = null;
    naturalWidth = 400;
    naturalHeight = 240;
    set src(_u: string) {
      setTimeout(() => this.onload?.(), 0);
    }
  }
  vi.stubGlobal("Image", FakeImage);
  vi.spyOn(URL, "createObjectURL").mockImplementation((b: Blob | MediaSource) => {
    svgSeen.push(b as Blob);
    return "blob:test/svg";
  });
  vi.spyOn(URL, "revokeObjectURL").mockImplementation((u: string) => void ops.push(`revoke ${u}`));
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(function (this: HTMLCanvasElement) {
    ops.push(`canvas ${this.width}x${this.height}`);
    return {
      scale: (x: number, y: number) => ops.push(`scale ${x},${y}`),
      set fillStyle(v: string) {
        ops.push(`fill ${v}`);
      },
      fillRect: (...a: number[]) => ops.push(`rect ${a.join(",")}`),
      drawImage: (_i: unknown, ...a: number[]) => ops.push(`image ${a.join(",")}`),
    } as unknown as CanvasRenderingContext2D;
  } as never);
  vi.spyOn(HTMLCanvasElement.prototype, "toBlob").mockImplementation((done: BlobCallback) => done(new Blob(["png"], { type: "image/png" })));
});
afterEach(() => {
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
  document.body.innerHTML = "";
});

describe("the chart saved as a PNG", () => {
  it.each([
    ["Q3 sales", "Q3 sales.png"],
    ["   ", "chart.png"],
    ["../Q1/Q2", "_Q1_Q2.png"],
  ])("draws the preview's SVG at twice its size over the chart background and saves it as %j → %s", async (title, name) => {
    await exportChartPng(preview(), title);
    expect(ops).toEqual(["canvas 800x480", "scale 2,2", "fill #1a1a2e", "rect 0,0,400,240", "image 0,0", "revoke blob:test/svg"]);
    expect(svgSeen[0].type).toBe("image/svg+xml;charset=utf-8");
    expect(saved.map((s) => [s.name, s.blob.type])).toEqual([[name, "image/png"]]);
  });

  it("does nothing when no chart is drawn", async () => {
    const empty = document.createElement("div");
    empty.innerHTML = "<p>Enter data in the spreadsheet to generate a chart</p>";
    expect(await exportChartPng(empty, "T")).toBeNull();
    expect(await exportChartPng(null, "T")).toBeNull();
    expect(saved).toEqual([]);
    expect(ops).toEqual([]);
  });

  it("gives the copy the colours the theme's properties stand for, leaving the page's SVG as it is", () => {
    const box = preview();
    const svg = box.querySelector("svg")!;
    vi.spyOn(window, "getComputedStyle").mockImplementation(
      () => ({ getPropertyValue: (n: string) => (n === "fill" ? "rgb(154, 161, 172)" : "") }) as unknown as CSSStyleDeclaration,
    );
    const text = serialiseChartSvg(svg);
    expect(text).toContain('<text fill="rgb(154, 161, 172)">Ada</text>');
    expect(text).toContain('<rect fill="#10b981"');
    expect(svg.querySelector("text")!.getAttribute("fill")).toBe("var(--text-dim)");
  });
});
