// @vitest-environment jsdom
import { describe, expect, it } from "vitest";

import { renderMath } from "../blocks/math";

describe("equations", () => {
  it("typesets an expression", async () => {
    expect(await renderMath("x^2", false)).toContain("katex");
  });

  it.each([
    "\\href{javascript:alert(1)}{click}",
    "\\url{javascript:alert(1)}",
    "\\htmlData{onerror=alert(1)}{x}",
    "\\includegraphics{https://tracker.example/p.png}",
  ])("keeps trust off for %s", async (expression) => {
    const html = await renderMath(expression, true);
    expect(html).not.toMatch(/<a |href=|<img|src=|data-onerror/i);
  });
});
