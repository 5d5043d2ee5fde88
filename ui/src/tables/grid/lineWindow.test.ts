import { describe, expect, it } from "vitest";
import { lineAt, linesIn, spanFor, type LineSpan } from "./lineWindow";
import { prefix } from "./geometry";

// 100 lines of 10 px, but line 5 is 50 px tall (it spans 50..100).
const starts = prefix(100, (i) => (i === 5 ? 50 : 10));
const margins = { lead: 10, trail: 2, slack: 4 };

describe("the lines a view shows", () => {
  it.each([
    [0, 0],
    [9.9, 0],
    [10, 1],
    [75, 5],
    [100, 6],
    [-5, 0],
    [1e9, 99],
  ])("offset %d lies in line %d", (offset, line) => {
    expect(lineAt(starts, 100, offset)).toBe(line);
  });

  it("a view shows at least one line, and none of no lines", () => {
    expect(linesIn(starts, 100, 300, 300)).toEqual({ first: 26, last: 26 });
    expect(linesIn(starts, 0, 0, 100)).toEqual({ first: 0, last: -1 });
  });
});

describe("the drawn span", () => {
  // A view 100 px tall from `from`: past line 5, line i starts at 10 i + 40.
  const view = (from: number, current: LineSpan | null, direction: 1 | -1) => spanFor(starts, 100, from, from + 100, current, direction, margins);

  it.each<[string, number, LineSpan | null, 1 | -1, LineSpan]>([
    ["a first span reaches the lead beyond the view, the trail behind it", 300, null, 1, { first: 24, last: 46 }],
    ["going back, the lead lies before the view", 300, null, -1, { first: 16, last: 38 }],
    ["kept while the view has the slack ahead", 350, { first: 24, last: 46 }, 1, { first: 24, last: 46 }],
    ["moved ahead once the slack runs out", 370, { first: 24, last: 46 }, 1, { first: 31, last: 53 }],
    ["behind the view nothing is asked to spare", 300, { first: 26, last: 46 }, 1, { first: 26, last: 46 }],
    ["a jump far away draws around the new view", 800, { first: 24, last: 46 }, 1, { first: 74, last: 96 }],
    ["clamped at the start", 0, null, -1, { first: 0, last: 8 }],
    ["clamped at the end", 1e9, null, 1, { first: 97, last: 99 }],
    ["a span beyond the lines there are is drawn afresh", 300, { first: 24, last: 120 }, 1, { first: 24, last: 46 }],
    ["a span of every line (as printed) is cut back to the view's", 300, { first: 0, last: 99 }, 1, { first: 24, last: 46 }],
  ])("%s", (_, from, current, direction, expected) => {
    expect(view(from, current, direction)).toEqual(expected);
  });

  it("every view is inside the span drawn for it, whatever came before", () => {
    let span: LineSpan | null = null;
    for (const [from, direction] of [[0, 1], [90, 1], [200, 1], [640, 1], [630, -1], [400, -1], [10, -1], [950, 1]] as const) {
      span = view(from, span, direction);
      const seen = linesIn(starts, 100, from, from + 100);
      expect(span.first).toBeLessThanOrEqual(seen.first);
      expect(span.last).toBeGreaterThanOrEqual(Math.min(99, seen.last));
    }
  });
});
