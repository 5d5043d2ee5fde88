import { describe, expect, it } from "vitest";

import { newChartConfig } from "../content";
import { exportImage, NO_OUTPUT, type ExportDeps } from "../download";

function deps(answer: string | null | Error) {
  const saved: { blob: Blob; name: string }[] = [];
  const rendered: string[] = [];
  const render = async (input: string) => {
    rendered.push(input);
    if (answer instanceof Error) throw answer;
    return answer;
  };
  const d: ExportDeps = {
    renderChartPng: render,
    renderMermaidPng: render,
    renderMermaidSvg: render,
    download: async (blob, name) => {
      saved.push({ blob, name });
      return { saved: null };
    },
  };
  return { d, saved, rendered };
}

describe("image download", () => {
  it("renders a chart from its definition as JSON and saves the PNG under the cleaned title", async () => {
    const t = deps("data:image/png;base64,iVBORw==");
    const outcome = await exportImage({ title: "Q1/Q2 sales?", chart: newChartConfig(), code: "" }, "png", t.d);
    expect(outcome.ok).toBe(true);
    expect(JSON.parse(t.rendered[0])).toEqual(newChartConfig());
    expect(t.saved[0].name).toBe("Q1Q2 sales.png");
    expect(t.saved[0].blob.type).toBe("image/png");
  });

  it("saves a diagram's SVG text as an SVG file", async () => {
    const t = deps("<svg></svg>");
    await exportImage({ title: "???", chart: null, code: "graph TD\nA-->B" }, "svg", t.d);
    expect(t.rendered).toEqual(["graph TD\nA-->B"]);
    expect(t.saved[0].name).toBe("diagram.svg");
    expect(t.saved[0].blob.type).toBe("image/svg+xml;charset=utf-8");
    expect(await t.saved[0].blob.text()).toBe("<svg></svg>");
  });

  it.each([
    ["png", null, "Couldn't render image", NO_OUTPUT],
    ["svg", null, "Couldn't render SVG", NO_OUTPUT],
    ["png", new Error("boom"), "Export failed", "boom"],
  ] as const)("%s with renderer answer %j reports %j and saves nothing", async (format, answer, title, message) => {
    const t = deps(answer);
    const outcome = await exportImage({ title: "x", chart: null, code: "graph TD" }, format, t.d);
    expect(outcome).toMatchObject({ ok: false, title });
    expect(outcome.ok === false && (outcome.error as Error).message).toBe(message);
    expect(t.saved).toEqual([]);
  });
});
