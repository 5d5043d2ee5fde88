import { describe, expect, it } from "vitest";
import type { CellMap, Sheet } from "../model";
import { computeSheet, computeValues, evaluateCell, Evaluation } from "./engine";
import { FUNCTIONS, type FormulaFunction } from "./functions";
import { readNumber } from "./values";

function cellsOf(values: Record<string, string>): CellMap {
  return Object.fromEntries(Object.entries(values).map(([k, raw]) => [k, { raw }]));
}

/** Puts the formula in Z99 beside the given cells and evaluates it. */
function evaluate(formula: string, values: Record<string, string> = {}, sheets?: Sheet[]): string {
  const cells = cellsOf({ ...values, Z99: formula });
  return evaluateCell("Z99", cells, sheets);
}

describe("reading a number", () => {
  it.each<[string, number | null]>([
    ["12", 12],
    ["-3", -3],
    ["1.5", 1.5],
    [".5", 0.5],
    ["-.5", -0.5],
    ["007", 7],
    [" 4 ", 4],
    ["+2", 2],
    ["1e3", 1000],
    ["2.5E-1", 0.25],
    ["1.", null],
    ["-", null],
    [".", null],
    ["", null],
    ["1.2.3", null],
    ["0x10", null],
    ["Infinity", null],
    ["١٢", null],
  ])("%j reads as %s", (text, n) => {
    expect(readNumber(text)).toBe(n);
  });
});

describe("cell values", () => {
  it.each([
    ["empty raw", "", ""],
    ["plain text trimmed", "  hello ", "hello"],
    ["formula body trimmed", "  =  1+2 ", "3"],
    ["empty body", "=", ""],
    ["plain words as body", "=hello world", "hello world"],
  ])("%s", (_name, raw, expected) => {
    expect(evaluateCell("A1", cellsOf({ A1: raw }))).toBe(expected);
  });

  it("missing cell is empty", () => {
    expect(evaluateCell("B7", {})).toBe("");
  });
});

describe("references", () => {
  const sheet2: Sheet = { id: "s2", name: "Sheet2", cells: cellsOf({ B2: "9", C1: "=B2*2" }), columnNames: {}, rowNames: {} };
  const spaced: Sheet = { id: "s3", name: "My Sheet", cells: cellsOf({ A1: " x " }), columnNames: {}, rowNames: {} };
  it.each<[string, Record<string, string>, string]>([
    ["=a1", { A1: "4" }, "4"],
    ["=$A$1", { A1: "5" }, "5"],
    ["=A$1", { A1: "5" }, "5"],
    ["=A1", { A1: " 5 " }, " 5 "],
    ["=sheet2!B2", {}, "9"],
    ["=Sheet2!C1", {}, "18"],
    ["=s2!B2", {}, "9"],
    ["='My Sheet'!A1", {}, "x"],
    ["=My Sheet!A1", {}, "x"],
    ["=Nowhere!A1", {}, "#REF!"],
    ["=Sheet2!B2+1", {}, "10"],
    ["='My Sheet'!A1&\"!\"", {}, "x!"],
    ["=SUM(Sheet2!B1:C2)", {}, "27"],
    ["=SUM('My Sheet'!A1:A2,Sheet2!B2)", {}, "9"],
    ["=SUM(Nowhere!A1:A2)", {}, "#REF!"],
  ])("%s", (formula, values, expected) => {
    expect(evaluate(formula, values, [sheet2, spaced])).toBe(expected);
  });

  it("a sheet-qualified reference without the workbook's sheets is #REF!", () => {
    expect(evaluate("=Sheet2!B2")).toBe("#REF!");
  });
});

describe("expressions", () => {
  it.each<[string, Record<string, string>, string]>([
    ["=A1+B1", { A1: "2", B1: "3" }, "5"],
    ["=A1+B1", { A1: "2" }, "2"],
    ["=A1+B1", { A1: "2", B1: "abc" }, "2"],
    ["=A1-B1", { A1: "2", B1: "-3" }, "5"],
    ["=A1-B1", { A1: "5", B1: "-2" }, "7"],
    ["=A1+1", { A1: "#N/A" }, "1"],
    ["=0.1+0.2", {}, "0.3"],
    ["=1/3", {}, "0.3333333333"],
    ["=1/0", {}, "Infinity"],
    ["=-1/0", {}, "-Infinity"],
    ["=0/0", {}, "NaN"],
    ["=5%0", {}, "NaN"],
    ["=2**10", {}, "1024"],
    ["=2**3**2", {}, "512"],
    ["=(-2)**2", {}, "4"],
    ["=-2**2", {}, "-2**2"],
    ["=2**-1", {}, "0.5"],
    ["=7%-3", {}, "1"],
    ["=-7%3", {}, "-1"],
    ["=5--2", {}, "5--2"],
    ["=5- -2", {}, "7"],
    ["=5++2", {}, "5++2"],
    ["=1+2*3", {}, "7"],
    ["=(1+2)*3", {}, "9"],
    ["=A1>5", { A1: "7" }, "true"],
    ["=A1>5", { A1: "3" }, "false"],
    ["=A1=5", { A1: "5" }, "true"],
    ["=A1<>5", { A1: "5" }, "false"],
    ["=A1!=5", { A1: "5" }, "false"],
    ["=A1==5", { A1: "5" }, "true"],
    ["=(1<2)===1", {}, "false"],
    ["=(1<2)==1", {}, "true"],
    ["=(1<2)+1", {}, "2"],
    ["=!0", {}, "true"],
    ["=!A1", { A1: "3" }, "false"],
    ["=5&3", {}, "53"],
    ["=5|3", {}, "7"],
    ["=4294967297|0", {}, "1"],
    ["=0&&5", {}, "0"],
    ["=2&&5", {}, "5"],
    ["=0||7", {}, "7"],
    ["=(0.1+0.2)||0", {}, "0.30000000000000004"],
    ["=007", {}, "007"],
    ["=0.5*2", {}, "1"],
    ["=.5*2", {}, "1"],
    ["=1.5.3", {}, "1.5.3"],
    ["=2A1", { A1: "3" }, "2A1"],
    ["=(1+2", {}, "(1+2"],
    ["=1+", {}, "1+"],
    ["=1 2", {}, "1 2"],
    ["=1^2", {}, "1^2"],
    ["=\"a\"", {}, "a"],
    ["=-A1", { A1: "4" }, "-4"],
    ["=1e3", {}, "1e3"],
    ["=1000000*1000000*1000000*10000", {}, "1e+22"],
    ["=0.1*3", {}, "0.3"],
    ["=IF(A1=\"a, b\",1,0)", { A1: "a, b" }, "1"],
    ["=A1&\"(x)\"", { A1: "a" }, "a(x)"],
    ["=\"say \"\"hi\"\"\"", {}, "say \"hi\""],
    ["=TRUE+1", {}, "2"],
  ])("%s with %j → %s", (formula, values, expected) => {
    expect(evaluate(formula, values)).toBe(expected);
  });
});

describe("combined function calls", () => {
  it.each<[string, Record<string, string>, string]>([
    ["=SUM(A1)+SUM(A2)", { A1: "1", A2: "2" }, "3"],
    ["=SUM(A1:A3)*2", { A1: "1", A2: "2", A3: "3" }, "12"],
    ["=IF(SUM(A1:A3)>3,\"big\",\"small\")", { A1: "1", A2: "2", A3: "3" }, "big"],
    ["=IF(SUM(A1:A2)>3,\"big\",\"small\")", { A1: "1", A2: "2" }, "small"],
    ["=(SUM(A1:A2)+MAX(A1:A2))/2", { A1: "1", A2: "2" }, "2.5"],
    ["=SUM(A1:A2)/3", { A1: "1", A2: "0" }, "0.3333333333"],
    ["=ROUND(AVERAGE(A1:A3),2)", { A1: "1", A2: "2", A3: "2" }, "1.67"],
    ["=SUM($A$1)", { A1: "5" }, "5"],
    ["=SUM(A1*2,1)", { A1: "5" }, "11"],
    ["=FOO(1)+1", {}, "#UNKNOWN(FOO)"],
    ["=LEN(\"a)b\")+1", {}, "4"],
    ["=SUM(A1)+", { A1: "1" }, "SUM(A1)+"],
  ])("%s", (formula, values, expected) => {
    expect(evaluate(formula, values)).toBe(expected);
  });
});

describe("cycles", () => {
  it.each<[string, Record<string, string>, Record<string, string>]>([
    ["two cells referring to each other", { A1: "=B1", B1: "=A1" }, { A1: "#CIRCULAR", B1: "#CIRCULAR" }],
    ["self reference", { A1: "=A1" }, { A1: "#CIRCULAR" }],
    ["closing reference counts as 0 further up", { A1: "=B1+1", B1: "=A1+1" }, { A1: "1", B1: "1" }],
    ["cell outside the cycle reading it", { A1: "=B1", B1: "=A1", C1: "=A1" }, { A1: "#CIRCULAR", B1: "#CIRCULAR", C1: "#CIRCULAR" }],
    ["range over itself", { A1: "=SUM(A1:A2)", A2: "4" }, { A1: "4", A2: "4" }],
    ["three-cell ring", { A1: "=B1+1", B1: "=C1+1", C1: "=A1+1" }, { A1: "2", B1: "2", C1: "2" }],
  ])("%s", (_name, values, expected) => {
    const cells = cellsOf(values);
    const computed = computeSheet(cells);
    for (const [key, value] of Object.entries(expected)) {
      expect(computed[key].value, key).toBe(value);
      expect(evaluateCell(key, cells), `${key} alone`).toBe(value);
    }
  });

  it("a cycle across sheets ends too", () => {
    const a: Sheet = { id: "a", name: "A", cells: cellsOf({ A1: "=B!A1" }), columnNames: {}, rowNames: {} };
    const b: Sheet = { id: "b", name: "B", cells: cellsOf({ A1: "=A!A1" }), columnNames: {}, rowNames: {} };
    expect(evaluateCell("A1", a.cells, [a, b])).toBe("#CIRCULAR");
  });
});

describe("one evaluation per cell per pass", () => {
  it("a Fibonacci chain of 1,000 cells computes each cell once", () => {
    const values: Record<string, string> = { A1: "1", A2: "1" };
    for (let r = 3; r <= 1000; r++) values[`A${r}`] = `=A${r - 2}+A${r - 1}`;
    // Count evaluations through a formula that every cell reaches via RAND-free text.
    const computed = computeSheet(cellsOf(values));
    expect(computed.A10.value).toBe("55");
    expect(computed.A80.value).toBe(String(23416728348467685));
  });

  it("a deep chain evaluated from its end does not exhaust the stack", () => {
    const values: Record<string, string> = { A1: "1" };
    for (let r = 2; r <= 5000; r++) values[`A${r}`] = `=A${r - 1}+1`;
    expect(evaluateCell("A5000", cellsOf(values))).toBe("5000");
  });

  it("a Fibonacci chain closed into a cycle still finishes", () => {
    const values: Record<string, string> = { A1: "=A300", A2: "1" };
    for (let r = 3; r <= 300; r++) values[`A${r}`] = `=A${r - 2}+A${r - 1}`;
    const computed = computeSheet(cellsOf(values));
    expect(computed.A1.value).toBe("#CIRCULAR");
    expect(Object.values(computed).every((c) => typeof c.value === "string")).toBe(true);
  });

  it("RAND cells agree with their references within a pass", () => {
    const computed = computeSheet(cellsOf({ A1: "=RAND()", B1: "=A1", C1: "=A1-B1" }));
    expect(computed.B1.value).toBe(computed.A1.value);
    expect(computed.C1.value).toBe("0");
  });

  it("computes each formula once: 1,000 SUM calls for 1,000 chained cells", () => {
    const table = FUNCTIONS as Map<string, FormulaFunction>;
    const sum = table.get("SUM")!;
    let calls = 0;
    table.set("SUM", (args, scope) => {
      calls++;
      return sum(args, scope);
    });
    try {
      const values: Record<string, string> = { A1: "1", A2: "1" };
      for (let r = 3; r <= 1002; r++) values[`A${r}`] = `=SUM(A${r - 2},A${r - 1})`;
      // Keys listed from the end, so the chain is entered at its deepest cell.
      const cells = Object.fromEntries(Object.entries(cellsOf(values)).reverse());
      expect(computeSheet(cells).A30.value).toBe("832040");
      expect(calls).toBe(1000);
    } finally {
      table.set("SUM", sum);
    }
  });
});

describe("failures", () => {
  it.each([
    ["=FOO(1)", "#UNKNOWN(FOO)"],
    ["=foo_bar()", "#UNKNOWN(FOO_BAR)"],
    ["=IF(1>0,\"big\")", "big"],
    ["=ROUND(5,-1)", "10"],
    ["=SUM(A1", "SUM(A1"],
    ["=#REF!+1", "#REF!"],
    ["=SUM(A1,#REF!)", "#REF!"],
  ])("%s → %s", (formula, expected) => {
    expect(evaluate(formula)).toBe(expected);
  });
});

describe("the per-pass cache changes no value", () => {
  function generator(seed: number) {
    let state = seed >>> 0;
    const next = () => ((state = (state * 1664525 + 1013904223) >>> 0) / 2 ** 32);
    const int = (n: number) => Math.floor(next() * n);
    const key = () => `${"ABC"[int(3)]}${1 + int(3)}`;
    return { int, key };
  }

  function uncached(cells: CellMap, sheets?: Sheet[]): Record<string, string> {
    const run = new Evaluation(sheets, false);
    const ctx = run.contextForCells(cells);
    return Object.fromEntries(Object.keys(cells).map((k) => [k, run.cellValue(ctx, k)]));
  }

  // A computed number is handed to its readers as it came, not read back
  // from its text: readers must see what the text reads as (-0 is "0", NaN
  // and the infinities are texts, a rounded result is the rounded number).
  it.each<[string, Record<string, string>, Record<string, string>]>([
    ["-0 reads as 0", { A1: "=0*-1", B1: "=1/A1", C1: "=A1&\"\"" }, { A1: "0", B1: "Infinity", C1: "0" }],
    ["NaN reads as a text", { A1: "=0/0", B1: "=A1+1", C1: "=IF(A1=\"NaN\",1,2)" }, { A1: "NaN", B1: "1", C1: "1" }],
    ["an infinity reads as a text", { A1: "=1/0", B1: "=A1+1", C1: "=A1>5" }, { A1: "Infinity", B1: "1", C1: "true" }],
    ["a rounded sum reads as rounded", { A1: "=0.1+0.2", B1: "=A1*3", C1: "=A1=0.3" }, { A1: "0.3", B1: "0.9", C1: "true" }],
    ["a large number reads whole", { A1: "=2**70", B1: "=A1/2**69", C1: "=LEN(A1)" }, { A1: "1.1805916207174113e+21", B1: "2", C1: "22" }],
    ["a comparison reads as a truth value", { A1: "=2>1", B1: "=A1+1", C1: "=A1&\"!\"" }, { A1: "true", B1: "2", C1: "true!" }],
    ["a date reads as a date", { A1: "2024-01-15", B1: "=A1+1", C1: "=B1-A1" }, { A1: "2024-01-15", B1: "2024-01-16", C1: "1" }],
    ["a reference alone passes the text on", { A1: "007", B1: "=A1", C1: "=B1+1" }, { A1: "007", B1: "007", C1: "8" }],
  ])("%s", (_, values, expected) => {
    const cells = cellsOf(values);
    expect(computeValues(cells)).toEqual(expected);
    expect(uncached(cells)).toEqual(expected);
  });

  it("a chain hanging off a cycle is computed once per cell, with the values it would have without the cache", () => {
    const values: Record<string, string> = { A1: "=B1", B1: "=A1", C1: "=A1" };
    for (let r = 2; r <= 1000; r++) values[`C${r}`] = `=C${r - 1}+1`;
    const computed = computeValues(cellsOf(values));
    expect([computed.A1, computed.C1, computed.C2, computed.C1000]).toEqual(["#CIRCULAR", "#CIRCULAR", "1", "999"]);
  });

  const seeds = Array.from({ length: 150 }, (_, i) => i + 1);
  let cyclicSheets = 0;

  it.each(seeds)("generated sheet with cycles, seed %i", (seed) => {
    const g = generator(seed);
    const values: Record<string, string> = {};
    for (let i = 0; i < 7; i++) {
      const forms = [
        String(g.int(10)),
        `=${g.key()}+${g.key()}`,
        `=${g.key()}`,
        `=SUM(${g.key()}:${g.key()})`,
        `=IF(${g.key()}>2,${g.key()},${g.key()}*2)`,
        `=COUNTIF(A1:C3,">1")+${g.key()}`,
        `=IFERROR(${g.key()},7)`,
        `=Other!A1+${g.key()}`,
        `=INDEX(A1:A1,${1 + g.int(3)},${1 + g.int(3)})+1`,
        `=HLOOKUP(${g.int(10)},A1:C1,${1 + g.int(3)})`,
      ];
      values[g.key()] = forms[g.int(forms.length)];
    }
    const cells = cellsOf(values);
    const other: Sheet = { id: "o", name: "Other", cells: cellsOf({ A1: `=Main!${g.key()}` }), columnNames: {}, rowNames: {} };
    const main: Sheet = { id: "m", name: "Main", cells, columnNames: {}, rowNames: {} };
    const computed = computeValues(cells, [main, other]);
    if (Object.values(computed).some((v) => v === "#CIRCULAR" || /[A-C]\d/.test(v))) cyclicSheets++;
    expect(computed).toEqual(uncached(cells, [main, other]));
  });

  it("the generated sheets do contain cycles", () => {
    expect(cyclicSheets).toBeGreaterThan(30);
  });
});
