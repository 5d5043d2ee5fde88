import { afterEach, describe, expect, it, vi } from "vitest";
import type { CellMap, Sheet } from "../model";
import { Evaluation } from "./engine";
import { FUNCTIONS, type FormulaFunction } from "./functions";
import { WorkbookCalculation } from "./recalculation";

function cellsOf(values: Record<string, string>): CellMap {
  return Object.fromEntries(Object.entries(values).map(([k, raw]) => [k, { raw }]));
}

function sheet(id: string, name: string, values: Record<string, string>): Sheet {
  return { id, name, cells: cellsOf(values), columnNames: {}, rowNames: {} };
}

/** Counts the calls of one function while `body` runs. */
function countingCalls(name: string, body: () => void): number {
  const table = FUNCTIONS as Map<string, FormulaFunction>;
  const original = table.get(name)!;
  let calls = 0;
  table.set(name, (args, scope) => {
    calls++;
    return original(args, scope);
  });
  try {
    body();
  } finally {
    table.set(name, original);
  }
  return calls;
}

/** A full pass over both sheets, sheet by sheet in order. */
function fullPass(sheets: Sheet[]): { values: Record<string, Record<string, string>> } {
  const run = new Evaluation(sheets);
  const values: Record<string, Record<string, string>> = {};
  for (const s of sheets) {
    const ctx = run.context(s.id, s.cells);
    values[s.id] = Object.fromEntries(Object.keys(s.cells).map((k) => [k, run.cellValue(ctx, k)]));
  }
  return { values };
}

function generator(seed: number) {
  let state = seed >>> 0;
  const next = () => ((state = (state * 1664525 + 1013904223) >>> 0) / 2 ** 32);
  const int = (n: number) => Math.floor(next() * n);
  const key = () => `${"ABCD"[int(4)]}${1 + int(5)}`;
  const forms = (): string[] => [
    String(int(20) - 5),
    ["apple", "Pear", "", "2024-01-15", "true"][int(5)],
    `=${key()}+${key()}`,
    `=${key()}`,
    `=${key()}&"-"&${key()}`,
    `=SUM(${key()}:${key()})`,
    `=IF(${key()}>3,${key()},${key()}*2)`,
    `=IF(${key()}="apple",1,0)`,
    `=COUNTIF(A1:B5,">2")+${key()}`,
    `=SUMIF(A1:A5,">0",B1:B5)`,
    `=VLOOKUP(${key()},A1:B5,2)`,
    `=INDEX(A1:B5,${1 + int(6)},${1 + int(4)})`,
    `=IFERROR(MATCH(${key()},A1:A5,0),"none")`,
    `=Other!${key()}+1`,
    `=SUM(Other!A1:B3)+${key()}`,
    `=${key()}+30`,
    `=MAX(${key()}:${key()})`,
  ];
  return { int, key, forms };
}

describe("incremental recalculation gives the values of a full pass", () => {
  it.each(Array.from({ length: 50 }, (_, i) => i + 1))("random edits, seed %i", (seed) => {
    const g = generator(seed);
    const fill = () => {
      const values: Record<string, string> = {};
      for (let i = 0; i < 9; i++) values[g.key()] = g.forms()[g.int(17)];
      return values;
    };
    let main = sheet("m", "Main", fill());
    const otherValues = fill();
    otherValues[g.key()] = `=Main!${g.key()}*2`;
    let other = sheet("o", "Other", otherValues);
    const calc = new WorkbookCalculation([main, other]);
    let shown = { m: calc.values("m"), o: calc.values("o") };

    for (let step = 0; step < 25; step++) {
      const onMain = g.int(3) > 0;
      const target = onMain ? main : other;
      const key = g.key();
      const raw = g.int(6) === 0 ? null : g.forms()[g.int(17)];
      const changes = calc.setCells(target.id, { [key]: raw });
      const cells = { ...target.cells };
      if (raw === null) delete cells[key];
      else cells[key] = { raw };
      if (onMain) main = { ...main, cells };
      else other = { ...other, cells };

      const full = fullPass([main, other]);
      const expected = { m: full.values.m, o: full.values.o };
      // Where cycles use up a pass's work, values depend on the order of work; the calculation then does a whole pass in this order.
      expect(calc.values("m"), `step ${step}: ${key} = ${raw}`).toEqual(expected.m);
      expect(calc.values("o"), `step ${step}: ${key} = ${raw}`).toEqual(expected.o);
      // The reported changes are exactly the cells whose shown value changed.
      const changed = new Set(changes.map((c) => `${c.sheetId}!${c.key}`));
      for (const id of ["m", "o"] as const) {
        const keys = new Set([...Object.keys(shown[id]), ...Object.keys(expected[id])]);
        for (const k of keys) {
          const differs = shown[id][k] !== expected[id][k];
          expect(changed.has(`${id}!${k}`), `step ${step}: ${id}!${k} reported`).toBe(differs);
        }
      }
      shown = expected;
    }
  });

  it("a formula whose reads change with a condition follows its latest reads, edit after edit", () => {
    const calc = new WorkbookCalculation([sheet("s", "S", { A1: "1", B1: "10", C1: "20", D1: "=IF(A1>0,B1,C1)", E1: "=D1" })]);
    const steps: [edit: Record<string, string>, d1: string, e1Changed: boolean][] = [
      [{ A1: "-1" }, "20", true],
      [{ B1: "11" }, "20", false],
      [{ C1: "21" }, "21", true],
      [{ A1: "1" }, "11", true],
      [{ C1: "22" }, "11", false],
      [{ B1: "12" }, "12", true],
    ];
    for (const [edit, d1, e1Changed] of steps) {
      const changes = calc.setCells("s", edit);
      expect(calc.value("s", "D1"), JSON.stringify(edit)).toBe(d1);
      expect(calc.value("s", "E1")).toBe(d1);
      expect(changes.some((c) => c.key === "E1"), JSON.stringify(edit)).toBe(e1Changed);
    }
  });


  it("a cell a formula no longer reads, or reads again, computes it again exactly when read", () => {
    const calc = new WorkbookCalculation([sheet("s", "S", { A1: "1", B1: "10", C1: "20", D1: "=IF(A1>0,B1+C1,0)" })]);
    const ifCalls = (edit: Record<string, string>) => countingCalls("IF", () => calc.setCells("s", edit));
    expect(ifCalls({ B1: "11" })).toBe(1);
    // The formula now reads only the first of its earlier reads.
    expect(ifCalls({ A1: "-1" })).toBe(1);
    expect(calc.value("s", "D1")).toBe("0");
    expect(ifCalls({ B1: "12" })).toBe(0);
    expect(ifCalls({ C1: "21" })).toBe(0);
    // And again all of them, with the cells' new values.
    expect(ifCalls({ A1: "2" })).toBe(1);
    expect(calc.value("s", "D1")).toBe("33");
    expect(ifCalls({ C1: "22" })).toBe(1);
    expect(calc.value("s", "D1")).toBe("34");
    // The same reads edit after edit keep counting.
    expect(ifCalls({ B1: "1" })).toBe(1);
    expect(ifCalls({ B1: "2" })).toBe(1);
    expect(calc.value("s", "D1")).toBe("24");
  });
  it("a cycle made and broken by edits", () => {
    const calc = new WorkbookCalculation([sheet("s", "S", { A1: "=B1", B1: "4", C1: "=A1" })]);
    expect(calc.values("s")).toEqual({ A1: "4", B1: "4", C1: "4" });
    calc.setCells("s", { B1: "=A1" });
    expect(calc.values("s")).toEqual({ A1: "#CIRCULAR", B1: "#CIRCULAR", C1: "#CIRCULAR" });
    calc.setCells("s", { B1: "7" });
    expect(calc.values("s")).toEqual({ A1: "7", B1: "7", C1: "7" });
  });

  // Lookups and counts over ranges that hold cells caught in cycles: after
  // the edit, the kept calculation agrees with a full pass and a fresh one.
  it("an edit inside ranges that hold cells in cycles", () => {
    const main = sheet("m", "Main", {
      A1: "apple",
      A2: "=VLOOKUP(B2,A1:C6,2)",
      A3: "=INDEX(A1:D6,6,2)",
      A4: "=C1+30",
      A5: '=IFERROR(MATCH(B5,B1:B6,0),"none")',
      B1: "=Other!D5+1",
      B3: '=COUNTIF(A1:D6,">2")+B3',
      B4: '=IFERROR(MATCH(A5,B1:B6,0),"none")',
      C4: "=B6+C4",
      D4: "=VLOOKUP(B6,A1:C6,2)",
      D5: '=D2&"-"&A5',
      D6: "=SUM(A4:C2)",
    });
    const other = sheet("o", "Other", {
      A1: '=SUMIF(A1:A6,">0",B1:B6)',
      A2: "=A1+30",
      A3: '=SUMIF(A1:A6,">0",B1:B6)',
      B1: "=Main!B4*2",
      B4: '=COUNTIF(A1:D6,">2")+C1',
      B5: '=IFERROR(MATCH(A4,B1:B6,0),"none")',
      C1: '=IF(D3="apple",1,0)',
      C2: '=IF(C2="apple",1,0)',
      C3: "=SUM(A1:B5)",
      C6: '=SUMIF(A1:A6,">0",B1:B6)',
      D1: '=D2&"-"&C1',
      D3: '=COUNTIF(A1:D6,">2")+D1',
      D4: '=COUNTIF(A1:D6,">2")+C5',
      D6: '=SUMIF(A1:A6,">0",B1:B6)',
    });
    const calc = new WorkbookCalculation([main, other]);
    expect(calc.values("m")).toEqual(fullPass([main, other]).values.m);
    calc.setCells("m", { D3: "true" });
    const edited = { ...main, cells: { ...main.cells, D3: { raw: "true" } } };
    const full = fullPass([edited, other]).values;
    const fresh = new WorkbookCalculation([edited, other]);
    for (const id of ["m", "o"]) {
      expect(calc.values(id), id).toEqual(full[id]);
      expect(fresh.values(id), id).toEqual(full[id]);
    }
  });

  it("an edit at the start of a 5,000-cell chain reaches its end", () => {
    const values: Record<string, string> = { A1: "1" };
    for (let r = 2; r <= 5000; r++) values[`A${r}`] = `=A${r - 1}+1`;
    const calc = new WorkbookCalculation([sheet("s", "S", values)]);
    expect(calc.value("s", "A5000")).toBe("5000");
    const changes = calc.setCells("s", { A1: "10" });
    expect(calc.value("s", "A5000")).toBe("5009");
    expect(changes).toHaveLength(5000);
  });

  it("a new cell where a formula's range or reference points is picked up", () => {
    const calc = new WorkbookCalculation([sheet("s", "S", { B1: "=SUM(A1:A9)", B2: "=A5*2", B3: "=Other!A1" })]);
    expect(calc.setCells("s", { A5: "3" })).toEqual(
      expect.arrayContaining([
        { sheetId: "s", key: "B1", value: "3" },
        { sheetId: "s", key: "B2", value: "6" },
      ]),
    );
    expect(calc.value("s", "B3")).toBe("#REF!");
  });
});

// Computed numbers are kept as numbers and written as text only where a
// text is read: what every reader and the caller see must be the text a
// full pass shows, and a change is reported exactly when that text changes.
describe("numbers kept as numbers show the texts of a full pass", () => {
  it.each<[name: string, cells: Record<string, string>, edit: Record<string, string>, changed: string[]]>([
    ["a chain of sums", { A1: "1", A2: "=A1+1", A3: "=A2*2" }, { A1: "4" }, ["A1", "A2", "A3"]],
    ["negative zero shows 0", { A1: "1", B1: "=A1*-0", C1: '=B1&"|"' }, { A1: "2" }, ["A1"]],
    ["decimals and rounding noise", { A1: "0.1", B1: "=A1+0.2", C1: "=B1*3", D1: "=LEN(C1)" }, { A1: "0.7" }, ["A1", "B1", "C1"]],
    ["exponent texts", { A1: "1", B1: "=A1*10**21", C1: "=B1*1000", D1: '=B1&""' }, { A1: "2" }, ["A1", "B1", "C1", "D1"]],
    ["overflow and 0/0 are texts", { A1: "1", B1: "=A1/0", C1: "=(A1-1)/0", D1: "=B1+1" }, { A1: "2" }, ["A1", "C1"]],
    ["a number read as text by a function", { A1: "3", B1: "=A1*2", C1: "=LEN(B1)", D1: "=UPPER(B1)", E1: '=IF(B1="6","six","other")' }, { A1: "5" }, ["A1", "B1", "C1", "D1"]],
    ["a number read in a range", { A1: "3", B1: "=A1*2", B2: "=B1+1", C1: "=SUM(B1:B2)", D1: '=COUNTIF(B1:B2,">6")' }, { A1: "4" }, ["A1", "B1", "B2", "C1", "D1"]],
    ["a number and a text with the same text", { A1: "1", B1: '=IF(A1>1,"6",2*3)', C1: "=B1" }, { A1: "2" }, ["A1"]],
    ["a text that becomes a number of its text", { A1: "x", B1: '=IF(A1="x","12",A1*1)', C1: "=B1&B1" }, { A1: "12" }, ["A1"]],
    ["a number turned to a date", { A1: "2024-01-15", B1: "=A1+1", C1: "=B1-A1" }, { A1: "2024-02-28" }, ["A1", "B1"]],
    ["a cycle through a number", { A1: "1", B1: "=A1+C1", C1: "=B1*2" }, { A1: "2" }, ["A1", "B1"]],
    ["a cycle broken", { A1: "=B1", B1: "=A1+1" }, { A1: "5" }, ["A1", "B1"]],
    ["formulas with the same text", { A1: "2", B1: "=A1*3", B2: "=A1*3", C1: "=B1+B2" }, { A1: "3" }, ["A1", "B1", "B2", "C1"]],
  ])("%s", (_name, cells, edit, changed) => {
    const start = sheet("s", "S", cells);
    const calc = new WorkbookCalculation([start]);
    expect(calc.values("s")).toEqual(fullPass([start]).values.s);
    const changes = calc.setCells("s", edit);
    const edited = { ...start, cells: { ...start.cells, ...cellsOf(edit) } };
    const full = fullPass([edited]).values.s;
    expect(changes.map((c) => c.key).sort()).toEqual(changed);
    for (const change of changes) expect(change.value, change.key).toBe(full[change.key]);
    // Read one by one as the grid does, then all at once, and again.
    for (const key of Object.keys(full)) expect(calc.value("s", key), key).toBe(full[key]);
    expect(calc.values("s")).toEqual(full);
    expect(calc.values("s")).toEqual(full);
  });
});

describe("only the edited cells and their readers are computed again", () => {
  const values: Record<string, string> = {};
  for (let r = 1; r <= 1000; r++) {
    values[`A${r}`] = String(r);
    values[`B${r}`] = `=SUM(A${r},1)`;
  }
  values.C1 = "=SUM(B1:B1000)";

  it.each<[string, Record<string, string>, number]>([
    ["a cell no formula reads", { Z1: "5" }, 0],
    ["an input one formula reads, plus the total over that formula", { A5: "50" }, 2],
    ["a formula whose text changes, plus the total reading it", { B7: "=SUM(A7,2)" }, 2],
    ["the total alone", { C1: "=SUM(B1:B999)" }, 1],
  ])("%s", (_name, edit, expectedCalls) => {
    const calc = new WorkbookCalculation([sheet("s", "S", values)]);
    expect(countingCalls("SUM", () => calc.setCells("s", edit))).toBe(expectedCalls);
  });

  // Ranges at every height and width, edited just inside and just outside
  // their edges: the range's reader is computed again exactly when the
  // edited cell lies inside it, and then shows what a full pass shows.
  it.each<[range: string, edited: string, inside: boolean]>([
    ["B30:B40", "B30", true],
    ["B30:B40", "B40", true],
    ["B30:B40", "B33", true],
    ["B30:B40", "B29", false],
    ["B30:B40", "B41", false],
    ["B30:B40", "C35", false],
    ["B40:B30", "B31", true],
    ["B64:B64", "B64", true],
    ["B64:B64", "B65", false],
    ["B64:B64", "B63", false],
    ["A2:C700", "C700", true],
    ["A2:C700", "B333", true],
    ["A2:C700", "A701", false],
    ["A2:C700", "A1", false],
    ["A2:C700", "D2", false],
    ["A100:BZ101", "BZ101", true],
    ["A100:BZ101", "AK100", true],
    ["A100:BZ101", "CA100", false],
    ["A100:BZ101", "A102", false],
    ["A100:BZ101", "A99", false],
    ["A1:BP600", "BP600", true],
    ["A1:BP600", "BQ1", false],
  ])("a reader of %s when %s is edited", (range, edited, inside) => {
    const start = sheet("s", "S", { [edited]: "1", ZZ1: `=SUM(${range})` });
    const calc = new WorkbookCalculation([start]);
    expect(calc.value("s", "ZZ1")).toBe(inside ? "1" : "0");
    expect(countingCalls("SUM", () => calc.setCells("s", { [edited]: "5" }))).toBe(inside ? 1 : 0);
    const full = fullPass([{ ...start, cells: { ...start.cells, [edited]: { raw: "5" } } }]);
    expect(calc.values("s")).toEqual(full.values.s);
  });

  it("formulas with the same text on a sheet are computed once per pass", () => {
    const same: Record<string, string> = {};
    for (let r = 1; r <= 500; r++) {
      same[`A${r}`] = String(r % 7);
      same[`B${r}`] = '=COUNTIF(A1:A500,">3")';
    }
    const calc = new WorkbookCalculation([sheet("s", "S", same)]);
    expect(calc.value("s", "B500")).toBe("213");
    expect(countingCalls("COUNTIF", () => calc.setCells("s", { A1: "6" }))).toBe(1);
    expect(calc.value("s", "B123")).toBe("214");
  });
});

describe("volatile functions", () => {
  afterEach(() => vi.useRealTimers());

  it("TODAY and what reads it are computed again on any edit", () => {
    vi.useFakeTimers({ now: new Date("2024-01-05T10:00:00Z") });
    const calc = new WorkbookCalculation([sheet("s", "S", { A1: "=TODAY()", B1: "=A1+1", C1: "=5" })]);
    expect(calc.values("s")).toEqual({ A1: "2024-01-05", B1: "2024-01-06", C1: "5" });
    vi.setSystemTime(new Date("2024-02-01T10:00:00Z"));
    const changes = calc.setCells("s", { Z9: "x" });
    expect(calc.values("s")).toMatchObject({ A1: "2024-02-01", B1: "2024-02-02" });
    expect(changes.map((c) => c.key).sort()).toEqual(["A1", "B1", "Z9"]);
  });

  it("RAND gets a new value at every recalculation, and its readers agree with it", () => {
    const calc = new WorkbookCalculation([sheet("s", "S", { A1: "=RAND()", B1: "=A1", C1: "=A1-B1" })]);
    const first = calc.value("s", "A1");
    calc.recalculate();
    expect(calc.value("s", "A1")).not.toBe(first);
    expect(calc.value("s", "B1")).toBe(calc.value("s", "A1"));
    expect(calc.value("s", "C1")).toBe("0");
  });

  it("cells with the same RAND formula still differ", () => {
    const calc = new WorkbookCalculation([sheet("s", "S", { A1: "=RAND()", A2: "=RAND()" })]);
    expect(calc.value("s", "A1")).not.toBe(calc.value("s", "A2"));
  });
});

describe("bringing the calculation to a new workbook version", () => {
  // `follow` is `update` without the list of changes: the page reads stamps and values instead.
  it.each(["update", "follow"] as const)("a row's stamp moves exactly when a cell of the row or its shown value changes (%s)", (how) => {
    const start = sheet("s", "S", { A1: "1", B1: "x", A2: "=A1*2", A3: "7", A4: "=A3" });
    const calc = new WorkbookCalculation([start]);
    const bring = (sheets: Sheet[]) => (how === "update" ? calc.update(sheets) : calc.follow(sheets));
    const rowsOf = () => [0, 1, 2, 3, 4].map((row) => calc.rowStamp("s", row));
    let before = rowsOf();
    const moved = () => {
      const now = rowsOf();
      const out = now.map((s, i) => s !== before[i]);
      before = now;
      return out;
    };
    // A1 and what reads it (row 2).
    let cells: CellMap = { ...start.cells, A1: { raw: "2" } };
    bring([{ ...start, cells }]);
    expect(moved()).toEqual([true, true, false, false, false]);
    // The same text in a new cell object with a format: its row only.
    cells = { ...cells, A3: { raw: "7", format: { bold: true } } };
    bring([{ ...start, cells }]);
    expect(moved()).toEqual([false, false, true, false, false]);
    // A formula whose text changes but not its value: its row only.
    cells = { ...cells, A4: { raw: "=A3+0" } };
    bring([{ ...start, cells }]);
    expect(moved()).toEqual([false, false, false, true, false]);
    // Nothing changed: nothing moves.
    bring([{ ...start, cells }]);
    expect(moved()).toEqual([false, false, false, false, false]);
    expect([calc.value("s", "A2"), calc.value("s", "A4")]).toEqual(["4", "7"]);
    // A change of the sheets themselves: every row.
    bring([{ ...start, name: "Renamed", cells }]);
    expect(moved()).toEqual([true, true, true, true, true]);
    // Another calculation's stamps are none of these.
    const other = new WorkbookCalculation([start]);
    expect(before).not.toContain(other.rowStamp("s", 0));
    // Changes are listed again by the next update.
    expect(calc.update([{ ...start, name: "Renamed", cells: { ...cells, A1: { raw: "5" } } }])).toEqual(
      expect.arrayContaining([{ sheetId: "s", key: "A2", value: "10" }]),
    );
  });

  it("changed cells are edits; the caller's sheets are never changed", () => {
    const a = sheet("a", "A", { A1: "1", A2: "=A1*10", A3: "=B!A1" });
    const b = sheet("b", "B", { A1: "=A!A2+1" });
    const calc = new WorkbookCalculation([a, b]);
    const a2 = { ...a, cells: { ...a.cells, A1: { raw: "2" } } };
    const changes = calc.update([a2, b]);
    expect(changes).toEqual(
      expect.arrayContaining([
        { sheetId: "a", key: "A1", value: "2" },
        { sheetId: "a", key: "A2", value: "20" },
        { sheetId: "b", key: "A1", value: "21" },
        { sheetId: "a", key: "A3", value: "21" },
      ]),
    );
    expect(a.cells.A1.raw).toBe("1");
    calc.setCells("a", { A1: "3" });
    expect(a2.cells.A1.raw).toBe("2");
  });

  it("a renamed sheet computes everything again, so references follow the names", () => {
    const a = sheet("a", "A", { A1: "=Totals!A1" });
    const b = sheet("b", "B", { A1: "9" });
    const calc = new WorkbookCalculation([a, b]);
    expect(calc.value("a", "A1")).toBe("#REF!");
    calc.update([a, { ...b, name: "Totals" }]);
    expect(calc.value("a", "A1")).toBe("9");
  });
});

// `follow` with the rows drawn next computes those at once and the rest
// later: whatever is read, and whenever, must be what a full pass gives,
// and a row's stamp must have moved by the time it is read whenever its
// shown values changed.
describe("formulas outside the drawn rows are computed later", () => {
  /** A running total down column B (B1 = A1, Bn = Bn-1 + An) and a reader of its end. */
  function ledger(rows: number): Sheet {
    const values: Record<string, string> = { C1: `=B${rows}*2` };
    for (let r = 1; r <= rows; r++) {
      values[`A${r}`] = String(r);
      values[`B${r}`] = r === 1 ? "=A1" : `=B${r - 1}+A${r}`;
    }
    return sheet("s", "S", values);
  }
  const drawn = (first: number, last: number) => (id: string, row: number) => id === "s" && row >= first && row <= last;
  const edit = (s: Sheet, key: string, raw: string): Sheet => ({ ...s, cells: { ...s.cells, [key]: { raw } } });

  it("draws the shown rows' values at once and leaves the others for later", () => {
    const start = ledger(300);
    const calc = new WorkbookCalculation([start]);
    const stamps = Array.from({ length: 300 }, (_, row) => calc.rowStamp("s", row));
    const next = edit(start, "A1", "101");
    calc.follow([next], undefined, drawn(0, 9));
    expect(calc.hasLate()).toBe(true);
    // The drawn rows' stamps move and their values are new, and nothing else is computed for them.
    for (let row = 0; row < 10; row++) expect(calc.rowStamp("s", row), `row ${row}`).not.toBe(stamps[row]);
    expect(calc.value("s", "B10")).toBe(String(55 + 100));
    // A drawn cell reading the far end of the total computed what it reads.
    expect(calc.value("s", "C1")).toBe(String((45150 + 100) * 2));
    expect(calc.hasLate()).toBe(true);
    // Slices: one look at the clock says no time left, so the work stops there, and goes on.
    expect(calc.finishLate(() => false)).toBe(false);
    expect(calc.hasLate()).toBe(true);
    expect(calc.finishLate()).toBe(true);
    expect(calc.hasLate()).toBe(false);
    expect(calc.values("s")).toEqual(fullPass([next]).values.s);
    for (let row = 0; row < 300; row++) expect(calc.rowStamp("s", row), `row ${row}`).not.toBe(stamps[row]);
  });

  it.each([
    ["the value of a cell left for later", (calc: WorkbookCalculation) => calc.value("s", "B250")],
    ["the stamp of a row left for later", (calc: WorkbookCalculation) => calc.rowStamp("s", 200)],
    ["every value", (calc: WorkbookCalculation) => calc.values("s")],
    ["the sheets", (calc: WorkbookCalculation) => calc.currentSheets()],
  ])("%s computes every formula left for later first", (_name, read) => {
    const start = ledger(300);
    const calc = new WorkbookCalculation([start]);
    const before = calc.rowStamp("s", 200);
    const next = edit(start, "A1", "11");
    calc.follow([next], undefined, drawn(0, 9));
    read(calc);
    expect(calc.hasLate()).toBe(false);
    expect(calc.rowStamp("s", 200)).not.toBe(before);
    expect(calc.values("s")).toEqual(fullPass([next]).values.s);
  });

  it.each([
    ["a later version", (calc: WorkbookCalculation, s: Sheet) => calc.follow([edit(s, "A3", "7")], undefined, drawn(0, 9)), "A3", "7"],
    ["a cell edit", (calc: WorkbookCalculation) => void calc.setCells("s", { A3: "7" }), "A3", "7"],
    ["an update listing changes", (calc: WorkbookCalculation, s: Sheet) => void calc.update([edit(s, "A3", "7")]), "A3", "7"],
    ["a recalculation", (calc: WorkbookCalculation) => void calc.recalculate(), null, null],
  ])("%s first finishes what the last one left", (_name, next, key, raw) => {
    const start = ledger(300);
    const calc = new WorkbookCalculation([start]);
    const first = edit(start, "A1", "11");
    calc.follow([first], undefined, drawn(0, 9));
    next(calc, first);
    calc.finishLate();
    const expected = key === null ? first : edit(first, key, raw!);
    expect(calc.values("s")).toEqual(fullPass([expected]).values.s);
  });

  it("a cell a drawn row reads, and that was left for later, keeps its first value", () => {
    // B5 reads E250, a row left for later; the drawn B5 is computed with it, then E250 in its turn.
    const start = sheet("s", "S", { A1: "1", E250: "=A1*3", B5: "=E250+1" });
    const calc = new WorkbookCalculation([start]);
    const late = calc.rowStamp("s", 249);
    const next = edit(start, "A1", "2");
    calc.follow([next], undefined, drawn(0, 9));
    expect(calc.value("s", "B5")).toBe("7");
    calc.finishLate();
    expect(calc.rowStamp("s", 249)).not.toBe(late);
    expect(calc.values("s")).toEqual(fullPass([next]).values.s);
  });

  it.each(Array.from({ length: 20 }, (_, i) => i + 1))("random edits, drawn rows and slices agree with a full pass, seed %i", (seed) => {
    const g = generator(seed);
    const values: Record<string, string> = {};
    for (let i = 0; i < 12; i++) values[g.key()] = g.forms()[g.int(17)];
    let main = sheet("m", "Main", values);
    const other = sheet("o", "Other", { A1: "=Main!A1*2", B2: "3" });
    const calc = new WorkbookCalculation([main, other]);
    let shown = fullPass([main, other]).values;
    let stamps = [0, 1, 2, 3, 4].map((row) => calc.rowStamp("m", row));
    for (let step = 0; step < 25; step++) {
      const key = g.key();
      const cells = { ...main.cells };
      if (g.int(6) === 0) delete cells[key];
      else cells[key] = { raw: g.forms()[g.int(17)] };
      main = { ...main, cells };
      const row = g.int(5);
      const expected = fullPass([main, other]).values;
      calc.follow([main, other], undefined, (id, r) => id === "m" && r === row);
      // The drawn row is right at once, before anything else is computed.
      for (const k of Object.keys(expected.m).filter((k) => Number(k.slice(1)) === row + 1)) {
        expect(calc.value("m", k), `step ${step}: ${k}`).toBe(expected.m[k]);
      }
      // Some slices, then the rest as read.
      let looks = g.int(3);
      calc.finishLate(() => looks-- > 0);
      for (let r = 0; r < 5; r++) {
        const now = calc.rowStamp("m", r);
        const differs = Object.keys({ ...shown.m, ...expected.m }).some((k) => Number(k.slice(1)) === r + 1 && shown.m[k] !== expected.m[k]);
        if (differs) expect(now, `step ${step}: row ${r} stamp`).not.toBe(stamps[r]);
      }
      expect(calc.values("m"), `step ${step}`).toEqual(expected.m);
      expect(calc.values("o"), `step ${step}`).toEqual(expected.o);
      stamps = [0, 1, 2, 3, 4].map((r) => calc.rowStamp("m", r));
      shown = expected;
    }
  });
});
