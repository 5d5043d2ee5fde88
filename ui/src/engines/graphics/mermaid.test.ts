// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";

const log: string[] = [];
let current = "";
const gates: Array<() => void> = [];

vi.mock("mermaid", () => ({
  default: {
    initialize: (config: { theme: string; securityLevel: string }) => {
      current = `${config.theme}/${config.securityLevel}`;
      log.push(`init ${current}`);
    },
    render: async (_id: string, code: string) => {
      const seen = current;
      log.push(`start ${code} with ${seen}`);
      await new Promise<void>((r) => gates.push(r));
      log.push(`end ${code}`);
      if (code === "broken") throw new Error("Parse error on line 1");
      if (code === "hostile") return { svg: '<svg><script>window.__ran=1</script><g onclick="alert(1)"><a href="javascript:alert(1)"><text>t</text></a></g></svg>' };
      return { svg: `<svg><text>${code} ${seen}</text></svg>` };
    },
  },
}));

import { plainDiagramCode, renderDiagram } from "./mermaid";

const settle = () => new Promise((r) => setTimeout(r, 0));
async function openGates() {
  for (let i = 0; i < 20; i++) {
    await settle();
    gates.splice(0).forEach((g) => g());
  }
}

beforeEach(() => {
  log.length = 0;
});

describe("diagram code reaches Mermaid without markup", () => {
  it.each([
    ['A["<img src=x onerror=alert(1)>"]', 'A["#lt;img src=x onerror=alert(1)>"]'],
    ['A["<svg><svg onload=alert(1)>"]', 'A["#lt;svg>#lt;svg onload=alert(1)>"]'],
    ['A["</p><!--x--><?y>"]', 'A["#lt;/p>#lt;!--x-->#lt;?y>"]'],
    ['A["<br onmouseover=alert(1)>"]', 'A["#lt;br onmouseover=alert(1)>"]'],
    ['A["<<img src=x onerror=alert(1)>>"]', 'A["<#lt;img src=x onerror=alert(1)>>"]'],
    // Mermaid's own syntax stays as it was.
    ['A["one<br>two<br/>three<BR />four"]', 'A["one<br>two<br/>three<BR />four"]'],
    ["A <--> B\nA <|-- C\nD <-.-> E", "A <--> B\nA <|-- C\nD <-.-> E"],
    ["<<interface>> Shape", "<<interface>> Shape"],
    ["A->>B: a < b and 1<2", "A->>B: a < b and 1<2"],
  ])("%s", (code, plain) => {
    expect(plainDiagramCode(code)).toBe(plain);
  });
});

describe("renderDiagram", () => {
  it("sets each call's look right before its render and never interleaves two renders", async () => {
    const a = renderDiagram("first", { theme: "dark" });
    const b = renderDiagram("second", { theme: "default" });
    await openGates();
    const [svgA, svgB] = await Promise.all([a, b]);
    expect(log).toEqual([
      "init dark/strict",
      "start first with dark/strict",
      "end first",
      "init default/strict",
      "start second with default/strict",
      "end second",
    ]);
    expect(svgA).toContain("first dark/strict");
    expect(svgB).toContain("second default/strict");
  });

  it("a failed render fails its own call only; the next one still draws", async () => {
    const bad = renderDiagram("broken").then(
      () => null,
      (e: Error) => e.message,
    );
    const good = renderDiagram("fine");
    await openGates();
    expect(await bad).toBe("Parse error on line 1");
    await expect(good).resolves.toContain("fine");
  });

  it("the picture is sanitised before it is answered", async () => {
    const drawn = renderDiagram("hostile");
    await openGates();
    const svg = await drawn;
    expect(svg).not.toMatch(/<script|onclick|javascript:/i);
  });
});
