import { describe, expect, it } from "vitest";
import { evaluateFormula } from "./engine";
import { expandRange, parseRange, splitSheetRef } from "./references";
import { splitArguments } from "./scan";

describe("splitArguments", () => {
  it.each<[string, string[]]>([
    ["", []],
    ["a", ["a"]],
    [" a , b ", ["a", "b"]],
    ["a,", ["a"]],
    [",b", ["", "b"]],
    ["a,,b", ["a", "", "b"]],
    ["SUM(A1,A2),3", ["SUM(A1,A2)", "3"]],
    ['A1>5,"a, b","c"', ["A1>5", '"a, b"', '"c"']],
    ["'x, y',2", ["'x, y'", "2"]],
    ['LEFT("a)b",1),2', ['LEFT("a)b",1)', "2"]],
    ["don't,stop", ["don't", "stop"]],
    ['"unclosed,x', ['"unclosed', "x"]],
  ])("%j → %j", (text, expected) => {
    expect(splitArguments(text)).toEqual(expected);
  });
});

describe("ranges and sheet prefixes", () => {
  it.each<[string, unknown]>([
    ["A1:B3", { start: { col: 0, row: 0 }, end: { col: 1, row: 2 } }],
    [" $B$3 : a1 ", { start: { col: 1, row: 2 }, end: { col: 0, row: 0 } }],
    ["A1", null],
    ["A1:B2:C3", null],
    ["Sheet2!A1:B2", null],
    ["A0:B2", null],
  ])("parseRange(%j)", (text, expected) => {
    expect(parseRange(text)).toEqual(expected);
  });

  it("expandRange goes row by row from the top, left to right, whatever the corner order", () => {
    const cells = expandRange({ start: { col: 1, row: 1 }, end: { col: 0, row: 0 } });
    expect(cells).toEqual([
      { col: 0, row: 0 },
      { col: 1, row: 0 },
      { col: 0, row: 1 },
      { col: 1, row: 1 },
    ]);
  });

  it.each<[string, { sheet: string | null; cell: string }]>([
    ["A1", { sheet: null, cell: "A1" }],
    ["Sheet2!A1", { sheet: "Sheet2", cell: "A1" }],
    ["'My Sheet'!$B$2", { sheet: "My Sheet", cell: "$B$2" }],
    ["'a!b'!C3", { sheet: "a!b", cell: "C3" }],
  ])("splitSheetRef(%j) splits at the last !", (text, expected) => {
    expect(splitSheetRef(text)).toEqual(expected);
  });
});

describe("evaluateFormula with a caller's resolver", () => {
  const cells: Record<string, string> = { A1: "2", A2: "3", B1: "#CIRCULAR" };
  const resolve = (ref: string) => cells[ref.replace(/\$/g, "").toUpperCase()] ?? "";
  it.each([
    ["=A1*A2", "6"],
    ["SUM(A1:A2)", "5"],
    ["=B1+1", "B1+1"],
    ["=B1", "#CIRCULAR"],
    ["=IF(A1>1,\"yes\",\"no\")", "yes"],
  ])("%s → %s", (formula, expected) => {
    expect(evaluateFormula(formula, resolve)).toBe(expected);
  });
});
