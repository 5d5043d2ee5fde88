import { describe, expect, it } from "vitest";

import { contentHeight, defaultPage, overlayPage } from "../../format/page";
import { planReflow, type MeasuredBlock, type MeasuredPage, type ReflowOp } from "../plan";
import { findTextCut } from "../textSplit";

// Letter portrait with default margins: 1056 − 64 − 64 = 928 px of content.
const LIMIT = 928;
const b = (key: string, height: number, split?: MeasuredBlock["split"]): MeasuredBlock => ({ key, height, type: "paragraph", ...(split ? { split } : {}) });
const pg = (id: string, ...blocks: MeasuredBlock[]): MeasuredPage => ({ id, payload: defaultPage(), blocks });
const moves = (ops: ReflowOp[]) => ops.filter((o) => o.op === "move").map((o) => o.op === "move" && `${o.blockKey}>${o.targetPageId}:${o.position}`);

describe("content height", () => {
  it.each([
    [{}, 928],
    [{ orientation: "landscape" }, 816 - 128],
    [{ margins: { top: 600, bottom: 600, left: 0, right: 0 } }, 0],
    [{ size: "a4", margins: { top: 0, bottom: 0, left: 0, right: 0 } }, 1123],
  ])("of %j is %i", (patch, height) => {
    expect(contentHeight(overlayPage(defaultPage(), patch as never))).toBe(height);
  });
});

describe("planning a reflow", () => {
  it.each<[string, MeasuredPage[], string[]]>([
    ["all fits: nothing", [pg("p", b("a", 400), b("b", 500))], []],
    ["overflow moves the last blocks, in order, to the next page's start", [pg("p", b("a", 500), b("b", 300), b("c", 200), b("d", 100)), pg("q", b("e", 100))], ["c>q:start", "d>q:start"]],
    ["a block taller than the page, standing first, stays alone", [pg("p", b("big", 2000), b("x", 10)), pg("q", b("y", 10))], ["x>q:start"]],
    ["a block taller than the page moves whole when something stands before it", [pg("p", b("a", 10), b("big", 2000)), pg("q")], ["big>q:start"]],
    ["pull-back when the next first block fits with 4 px to spare", [pg("p", b("a", 900)), pg("q", b("b", 24), b("c", 5))], ["b>p:end"]],
    ["no pull-back within the 4 px slack", [pg("p", b("a", 900)), pg("q", b("b", 25))], []],
  ])("%s", (_name, pages, expected) => {
    expect(moves(planReflow(pages))).toEqual(expected);
  });

  it("creates a page after the last one with a copy of its settings", () => {
    const first = pg("p", b("a", 900), b("b", 100));
    first.payload.headerText = "H";
    const ops = planReflow([first]);
    expect(ops[0]).toEqual({ op: "createPage", pageId: "__reflow_0", afterPageId: "p", payload: first.payload });
    expect(ops[0].op === "createPage" && ops[0].payload).not.toBe(first.payload);
    expect(moves(ops)).toEqual(["b>__reflow_0:start"]);
  });

  it("splits a paragraph and moves its tail, counting the head so the tail is not pulled back", () => {
    const ops = planReflow([pg("p", b("a", 800), b("long", 300, { granularity: "text", textNodeIndex: 1, offset: 42, tailHeight: 180 }))]);
    expect(ops.map((o) => o.op)).toEqual(["split", "createPage", "move"]);
    expect(ops[0]).toEqual({ op: "split", blockKey: "long", tailId: "__reflow_0", textNodeIndex: 1, offset: 42, tailHeight: 180 });
    expect(moves(ops)).toEqual(["__reflow_0>__reflow_1:start"]);
  });

  it("splits a list between items", () => {
    const ops = planReflow([pg("p", b("a", 800), { key: "l", type: "list", height: 200, split: { granularity: "list", afterChildKey: "__domidx:2", tailHeight: 90 } }), pg("q")]);
    expect(ops[0]).toEqual({ op: "split", blockKey: "l", tailId: "__reflow_0", afterChildKey: "__domidx:2", tailHeight: 90 });
    expect(moves(ops)).toEqual(["__reflow_0>q:start"]);
  });

  it("never splits the first block of a page", () => {
    const ops = planReflow([pg("p", b("a", 1000, { granularity: "text", textNodeIndex: 0, offset: 5, tailHeight: 72 }))]);
    expect(ops).toEqual([]);
  });

  it("creates at most 8 pages per pass, and later passes go on until everything fits", () => {
    // 21 blocks of one page each: 20 new pages needed.
    let pages = [pg("p", ...Array.from({ length: 21 }, (_, i) => b(`k${i}`, 900)))];
    const created: number[] = [];
    for (let pass = 0; pass < 10; pass++) {
      const ops = planReflow(pages);
      if (ops.length === 0) break;
      created.push(ops.filter((o) => o.op === "createPage").length);
      pages = simulate(pages, ops);
    }
    expect(created).toEqual([8, 8, 4]);
    expect(pages).toHaveLength(21);
    expect(pages.every((p) => p.blocks.length === 1)).toBe(true);
    expect(pages.map((p) => p.blocks[0].key)).toEqual(Array.from({ length: 21 }, (_, i) => `k${i}`));
  });

  it("moves or pulls blocks when a page turns landscape (688 px of content)", () => {
    const landscape = pg("p", b("a", 400), b("b", 400));
    landscape.payload.orientation = "landscape";
    expect(moves(planReflow([landscape, pg("q")]))).toEqual(["b>q:start"]);
    const portrait = pg("p", b("a", 400));
    expect(moves(planReflow([portrait, pg("q", b("b", 400))]))).toEqual(["b>p:end"]);
  });

  it("pulls nothing back from a page of another width, where the block would be drawn at another height", () => {
    // Landscape content is 912 px wide, portrait 672: the block measured 200 high on the wide page.
    const wide = pg("q", b("b", 200));
    wide.payload.orientation = "landscape";
    expect(moves(planReflow([pg("p", b("a", 100)), wide]))).toEqual([]);
    const alike = pg("q", b("b", 200));
    expect(moves(planReflow([pg("p", b("a", 100)), alike]))).toEqual(["b>p:end"]);
  });

  describe("a page that a page break starts", () => {
    const broken = (id: string, ...blocks: MeasuredBlock[]): MeasuredPage => ({ ...pg(id, ...blocks), breakBefore: true });
    const layout = (pages: MeasuredPage[]) => pages.map((p) => p.blocks.map((x) => x.key));

    it.each<[string, MeasuredPage[], string[][]]>([
      ["keeps its empty paragraph where the page before has room", [pg("p", b("a", 100)), broken("q", b("empty", 24))], [["a"], ["empty"]]],
      ["keeps its blocks where the page before has room", [pg("p", b("a", 100)), broken("q", b("b", 200), b("c", 200))], [["a"], ["b", "c"]]],
      ["takes no overflow: a page of its own comes in before it", [pg("p", b("a", 800), b("b", 300)), broken("q", b("c", 100))], [["a"], ["b"], ["c"]]],
      ["a page that only continues the one before is still pulled back, and goes once it is empty", [pg("p", b("a", 100)), pg("q", b("empty", 24))], [["a", "empty"]]],
    ])("%s", (_name, pages, expected) => {
      expect(layout(simulate(pages, planReflow(pages)))).toEqual(expected);
    });

    it("holds across a cascade: overflow flows through the pages that continue one another and stops at the break", () => {
      const start = [pg("p", b("a", 600), b("b", 400)), pg("q", b("c", 600), b("d", 250)), broken("r", b("e", 50))];
      const once = simulate(start, planReflow(start));
      expect(layout(once)).toEqual([["a"], ["b"], ["c", "d"], ["e"]]);
      expect(planReflow(once)).toEqual([]);
    });
  });

  it("packs half-full pages in one pass, taking from every page after one emptied, and the emptied pages go", () => {
    // Six pages of 568 px each (a heading, five paragraphs and a list): four pages' worth in all.
    const chapter = (n: number) => pg(`p${n}`, { key: `h${n}`, type: "heading", height: 68 }, ...[1, 2, 3, 4].map((i) => b(`${n}.${i}`, 85)), { key: `l${n}`, type: "list", height: 75 }, b(`${n}.5`, 85));
    const start = [1, 2, 3, 4, 5, 6].map(chapter);
    const once = simulate(start, planReflow(start));
    expect(once.map((p) => p.id)).toEqual(["p1", "p2", "p3", "p4"]);
    expect(once.every((p, i) => p.blocks.reduce((s, x) => s + x.height, 0) <= LIMIT && (i === once.length - 1 || p.blocks.length > 0))).toBe(true);
    expect(once.flatMap((p) => p.blocks.map((x) => x.key))).toEqual(start.flatMap((p) => p.blocks.map((x) => x.key)));
    expect(planReflow(once)).toEqual([]);
  });

  it("cuts each page's crossing paragraph where the flow puts it, asking for the cut at the room left there", () => {
    // Two full pages; 300 px more at the top of the first push a paragraph across each bottom.
    const start = [pg("p", b("new", 300), b("a", 400), b("b", 400)), pg("q", b("c", 400), b("d", 400)), pg("r", b("e", 100))];
    const asked: string[] = [];
    const ops = planReflow(start, (block, space) => {
      asked.push(`${block.key}@${space}`);
      return { granularity: "text", textNodeIndex: 0, offset: 10, tailHeight: block.height - space };
    });
    expect(asked).toEqual(["b@228", "d@356"]);
    const once = simulate(start, ops);
    expect(once.map((p) => p.blocks.map((x) => x.height))).toEqual([[300, 400, 228], [172, 400, 356], [44, 100]]);
  });

  it("settles: a planned result plans nothing more", () => {
    const start = [pg("p", b("big", 3000), b("a", 500), b("b", 500), b("c", 500))];
    const once = simulate(start, planReflow(start));
    expect(planReflow(once)).toEqual([]);
  });
});

// Applies a plan to measured pages (a split as two blocks, head and tail),
// giving new pages and tails lasting keys as the editor does.
let made = 0;
function simulate(pages: MeasuredPage[], ops: ReflowOp[]): MeasuredPage[] {
  const out = pages.map((p) => ({ ...p, blocks: [...p.blocks] }));
  const keys = new Map<string, string>();
  const real = (id: string) => keys.get(id) ?? id;
  const fresh = (id: string) => {
    keys.set(id, `n${made++}`);
    return real(id);
  };
  const find = (key: string) => {
    for (const p of out) {
      const i = p.blocks.findIndex((x) => x.key === key);
      if (i >= 0) return { p, i };
    }
    return null;
  };
  const starts = new Map<string, number>();
  for (const op of ops) {
    if (op.op === "createPage") out.splice(out.findIndex((p) => p.id === real(op.afterPageId)) + 1, 0, { id: fresh(op.pageId), payload: op.payload, blocks: [] });
    else if (op.op === "split") {
      const at = find(op.blockKey)!;
      const block = at.p.blocks[at.i];
      at.p.blocks.splice(at.i, 1, { key: block.key, type: block.type, height: block.height - op.tailHeight }, { key: fresh(op.tailId), type: block.type, height: op.tailHeight });
    } else if (op.op === "removePage") {
      const at = out.findIndex((p) => p.id === real(op.pageId));
      if (at >= 0 && out[at].blocks.length === 0) out.splice(at, 1);
    } else {
      const at = find(real(op.blockKey))!;
      const [block] = at.p.blocks.splice(at.i, 1);
      const target = out.find((p) => p.id === real(op.targetPageId))!;
      if (op.position === "end") target.blocks.push(block);
      else {
        const n = starts.get(target.id) ?? 0;
        target.blocks.splice(n, 0, block);
        starts.set(target.id, n + 1);
      }
    }
  }
  return out;
}

describe("finding where a paragraph's text crosses a limit", () => {
  // Fake layout: lines of 10 characters, 20 px high, from y = 0.
  const lines = (...texts: string[]) => ({
    lengths: texts.map((t) => t.length),
    bottomOf: (index: number, offset: number) => {
      const before = texts.slice(0, index).join("").length + offset;
      return before === 0 ? 0 : Math.ceil(before / 10) * 20;
    },
  });
  it.each<[string, string[], number, unknown]>([
    ["cut at the end of the last line that fits", ["aaaa bbbb cccc dddd eeee "], 40, { textNodeIndex: 0, offset: 20 }],
    ["cut in the node that crosses the limit", ["aaaa bbbb ", "cccc dddd eeee "], 40, { textNodeIndex: 1, offset: 10 }],
    ["all text fits: no cut", ["aaaa bbbb cccc"], 40, null],
    ["not even the first line fits: no cut", ["aaaa bbbb cccc"], 10, null],
    ["the crossing node fits nothing at its start: no cut", ["aaaa bbbb ", "cccc dddd"], 20, null],
    ["no text: no cut", [], 40, null],
    ["many runs: cut in the one that crosses", ["aa ", "bb ", "cc ", "dd ", "ee ", "ff ", "gg ", "hh "], 40, { textNodeIndex: 6, offset: 2 }],
    ["many runs: the crossing one is the first", ["aaaa bbbb cccc ", "dddd ", "eeee ", "ffff ", "gggg "], 20, { textNodeIndex: 0, offset: 10 }],
  ])("%s", (_name, texts, limit, expected) => {
    expect(findTextCut(lines(...texts), limit)).toEqual(expected);
  });

  it.each<[string, (exact: number) => number | null]>([
    ["right", (exact) => exact],
    ["one short", (exact) => exact - 1],
    ["one over", (exact) => exact + 1],
    ["far short", (exact) => Math.max(1, exact - 9)],
    ["far over", (exact) => exact + 9],
    ["at the run's start", () => 0],
    ["past the run's end", () => 1000],
    ["no guess", () => null],
  ])("finds the same cut from a guess that is %s", (_name, guessFrom) => {
    const cases: [string[], number][] = [
      [["aaaa bbbb cccc dddd eeee "], 40],
      [["aaaa bbbb ", "cccc dddd eeee "], 40],
      [["aaaa bbbb cccc dddd eeee ffff gggg hhhh "], 60],
      [["aaaa bbbb cccc "], 20],
    ];
    for (const [texts, limit] of cases) {
      const layout = lines(...texts);
      const want = findTextCut(layout, limit);
      // The cut's offset in the run it falls in; a run the text does not cross gets a guess too.
      const guess = (index: number) => guessFrom(want && want.textNodeIndex === index ? want.offset : 5);
      expect(findTextCut({ ...layout, guess }, limit)).toEqual(want);
    }
  });

  it("reads a long run twice from a right guess, where halving it reads it many times", () => {
    const layout = lines("x".repeat(200));
    let reads = 0;
    const counted = { lengths: layout.lengths, bottomOf: (i: number, o: number) => (reads++, layout.bottomOf(i, o)) };
    expect(findTextCut({ ...counted, guess: () => 100 }, 200)).toEqual({ textNodeIndex: 0, offset: 100 });
    // One read of the run's end, then the guess and the character after it.
    expect(reads).toBe(3);
    reads = 0;
    expect(findTextCut(counted, 200)).toEqual({ textNodeIndex: 0, offset: 100 });
    expect(reads).toBeGreaterThan(6);
  });

  it("reads layout a few times, not once per run, in a paragraph of many runs", () => {
    const layout = lines(...Array.from({ length: 32 }, () => "aa "));
    let reads = 0;
    const counted = { lengths: layout.lengths, bottomOf: (i: number, o: number) => (reads++, layout.bottomOf(i, o)) };
    // 96 characters on 10 lines; 5 lines (50 characters) fit: run 16 holds characters 48 to 50.
    expect(findTextCut(counted, 100)).toEqual({ textNodeIndex: 16, offset: 2 });
    expect(reads).toBeLessThan(12);
  });
});
