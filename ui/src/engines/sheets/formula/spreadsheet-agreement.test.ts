// Formulas a spreadsheet user types, with the values LibreOffice Calc 7.4
// computes for them (a generated XLSX recalculated on load and converted to
// CSV with soffice --headless). Calc's TRUE/FALSE are written in this
// engine's lower case and its dates as ISO texts; where Calc shows an error
// code, the row holds this engine's error value.
import { describe, expect, it } from "vitest";
import type { CellMap, Sheet } from "../model";
import { evaluateCell } from "./engine";

type Row = [formula: string, cells: Record<string, string>, expected: string];

function cellsOf(values: Record<string, string>): CellMap {
  return Object.fromEntries(Object.entries(values).map(([k, raw]) => [k, { raw }]));
}

function evaluate(formula: string, values: Record<string, string>, sheets: Sheet[] = []): string {
  const main: Sheet = { id: "main", name: "Main", cells: cellsOf({ ...values, Z99: formula }), columnNames: {}, rowNames: {} };
  return evaluateCell("Z99", main.cells, [main, ...sheets]);
}

function table(name: string, rows: Row[], sheets: Sheet[] = []) {
  describe(name, () => {
    it.each(rows)("%s over %j → %s", (formula, cells, expected) => {
      expect(evaluate(formula, cells, sheets)).toBe(expected);
    });
  });
}

table("text comparison and joining", [
  ["=IF(B3=\"apple\",1,0)", {"B3": "pear"}, "0"],
  ["=IF(B3=\"apple\",1,0)", {"B3": "Apple"}, "1"],
  ["=A1&A2", {"A1": "ab", "A2": "cd"}, "abcd"],
  ["=A1&\" \"&B1", {"A1": "Ada", "B1": "Lovelace"}, "Ada Lovelace"],
  ["=A1=\"APPLE\"", {"A1": "apple"}, "true"],
  ["=A1<>\"apple\"", {"A1": "Apple"}, "false"],
  ["=\"a\"&1+2", {}, "a3"],
  ["=1+2&3", {}, "33"],
  ["=\"a\"<\"B\"", {}, "true"],
  ["=5<\"a\"", {}, "true"],
  ["=A1=0", {}, "true"],
  ["=A1=\"\"", {}, "true"],
  ["=COUNTIF(A1:A4,\">\"&A8)", {"A1": "1", "A2": "2", "A3": "3", "A4": "4", "A8": "2"}, "2"],
  ["=SUMIF(A1:A4,\"<=\"&A8,B1:B4)", {"A1": "1", "A2": "2", "A3": "3", "A4": "4", "B1": "10", "B2": "20", "B3": "30", "B4": "40", "A8": "2"}, "30"],
]);

table("arguments read through references and calls", [
  ["=ROUND(A1,B1)", {"A1": "2.345", "B1": "2"}, "2.35"],
  ["=ROUND(A1,B1+1)", {"A1": "2.34567", "B1": "2"}, "2.346"],
  ["=VLOOKUP(\"b\",A1:C3,B5)", {"A1": "a", "B1": "1", "C1": "x", "A2": "b", "B2": "2", "C2": "y", "A3": "c", "B3": "3", "C3": "z", "B5": "3"}, "y"],
  ["=INDEX(A1:B3,MATCH(\"b\",A1:A3,0),2)", {"A1": "a", "B1": "1", "A2": "b", "B2": "2", "A3": "c", "B3": "3"}, "2"],
  ["=INDEX(A1:B3,B5,1)", {"A1": "a", "B1": "1", "A2": "b", "B2": "2", "A3": "c", "B3": "3", "B5": "3"}, "c"],
  ["=LEFT(\"abcdef\",B1)", {"B1": "3"}, "abc"],
  ["=REPT(\"ab\",B1)", {"B1": "3"}, "ababab"],
  ["=RIGHT(A1,LEN(A1)-2)", {"A1": "abcdef"}, "cdef"],
  ["=MID(A1,B1,2)", {"A1": "abcdef", "B1": "3"}, "cd"],
]);

table("rounding on the decimal value", [
  ["=ROUND(1.005,2)", {}, "1.01"],
  ["=ROUND(2.675,2)", {}, "2.68"],
  ["=ROUND(1234.5,-2)", {}, "1200"],
  ["=ROUND(-2.5,0)", {}, "-3"],
  ["=ROUND(5,-1)", {}, "10"],
  ["=ROUNDUP(-1.5,0)", {}, "-2"],
  ["=ROUNDDOWN(-1.5,0)", {}, "-1"],
  ["=ROUNDUP(1.001,2)", {}, "1.01"],
  ["=ROUNDDOWN(0.29,2)", {}, "0.29"],
  ["=ROUNDUP(SUM(0.1,0.2),1)", {}, "0.3"],
  ["=MOD(-3,2)", {}, "1"],
  ["=MOD(3,-2)", {}, "-1"],
  ["=MOD(0.3,0.1)", {}, "0"],
  ["=MOD(5.1,1)", {}, "0.09999999999999964"], // LibreOffice shows 15 significant digits: 0.0999999999999996
  ["=FLOOR(0.3,0.1)", {}, "0.3"],
  ["=FLOOR(-2.5,1)", {}, "-3"],
  ["=CEILING(-2.5,1)", {}, "-2"],
  ["=CEILING(0.7,0.1)", {}, "0.7"],
  ["=TEXT(1.005,\"0.00\")", {}, "1.01"],
  ["=TEXT(2.5,\"0\")", {}, "3"],
  ["=FLOOR(2.5,-1)", {}, "#ERROR"], // LibreOffice shows Err:502
]);

table("IF and IFERROR", [
  ["=IF(1>2,\"x\")", {}, "false"],
  ["=IF(1<2,\"x\")", {}, "x"],
  ["=IFERROR(1/0,\"x\")", {}, "x"],
  ["=IFERROR(A1/B1,\"none\")", {"A1": "4"}, "none"],
  ["=IF(1)", {}, "true"],
]);

table("lookups", [
  ["=VLOOKUP(\"B\",A1:B3,2)", {"A1": "a", "B1": "1", "A2": "b", "B2": "2", "A3": "c", "B3": "3"}, "2"],
  ["=VLOOKUP(2.5,A1:B3,2,TRUE)", {"A1": "1", "B1": "x", "A2": "2", "B2": "y", "A3": "3", "B3": "z"}, "y"],
  ["=VLOOKUP(0.5,A1:B3,2,TRUE)", {"A1": "1", "B1": "x", "A2": "2", "B2": "y", "A3": "3", "B3": "z"}, "#N/A"],
  ["=VLOOKUP(9,A1:B3,2,1)", {"A1": "1", "B1": "x", "A2": "2", "B2": "y", "A3": "3", "B3": "z"}, "z"],
  ["=VLOOKUP(\"bz\",A1:B3,2,TRUE)", {"A1": "a", "B1": "1", "A2": "b", "B2": "2", "A3": "c", "B3": "3"}, "2"],
  ["=MATCH(2.5,A1:A3,1)", {"A1": "1", "B1": "x", "A2": "2", "B2": "y", "A3": "3", "B3": "z"}, "2"],
  ["=MATCH(2.5,A1:A3,-1)", {"A1": "3", "A2": "2", "A3": "1"}, "1"],
  ["=MATCH(\"B\",A1:A3,0)", {"A1": "a", "B1": "1", "A2": "b", "B2": "2", "A3": "c", "B3": "3"}, "2"],
  ["=INDEX(A1:B3,4,1)", {"A1": "a", "B1": "1", "A2": "b", "B2": "2", "A3": "c", "B3": "3", "A4": "d"}, "#REF"], // LibreOffice shows Err:502
  ["=INDEX(A1:B3,1,3)", {"A1": "a", "B1": "1", "A2": "b", "B2": "2", "A3": "c", "B3": "3", "C1": "zz"}, "#REF"], // LibreOffice shows Err:502
  ["=HLOOKUP(\"y\",A1:C1,3)", {"A1": "x", "B1": "y", "B3": "beyond"}, "#REF"], // LibreOffice shows Err:502
  ["=HLOOKUP(\"Y\",A1:C2,2)", {"A1": "x", "B1": "y", "C1": "z", "B2": "22"}, "22"],
  ["=INDEX(A1:C1,2)", {"A1": "x", "B1": "y", "C1": "z"}, "y"],
]);

table("criteria", [
  ["=COUNTIF(A1:A6,\"=APPLE\")", {"A1": "apple", "A2": "", "A3": "5", "A4": "Banana", "A6": "b"}, "1"],
  ["=COUNTIF(A1:A6,\"<>apple\")", {"A1": "apple", "A2": "", "A3": "5", "A4": "Banana", "A6": "b"}, "5"],
  ["=COUNTIF(A1:A6,\"\")", {"A1": "apple", "A2": "", "A3": "5", "A4": "Banana", "A6": "b"}, "2"],
  ["=COUNTIF(A1:A6,\"*\")", {"A1": "apple", "A2": "", "A3": "5", "A4": "Banana", "A6": "b"}, "4"],
  ["=COUNTIF(A1:A6,\"=\")", {"A1": "apple", "A2": "", "A3": "5", "A4": "Banana", "A6": "b"}, "2"],
  ["=COUNTIF(A1:A6,\"<>\")", {"A1": "apple", "A2": "", "A3": "5", "A4": "Banana", "A6": "b"}, "4"],
  ["=COUNTIF(A1:A6,\">b\")", {"A1": "apple", "A2": "", "A3": "5", "A4": "Banana", "A6": "b"}, "1"],
  ["=COUNTIF(A1:A6,\"?\")", {"A1": "apple", "A2": "", "A3": "5", "A4": "Banana", "A6": "b"}, "2"],
  ["=COUNTIF(A1:A6,\"a*\")", {"A1": "apple", "A2": "", "A3": "5", "A4": "Banana", "A6": "b"}, "1"],
  ["=COUNTIF(A1:A6,\">4\")", {"A1": "apple", "A2": "", "A3": "5", "A4": "Banana", "A6": "b"}, "1"],
  ["=SUMIF(A1:A3,\"a\",B1:B2)", {"A1": "a", "A2": "b", "A3": "a", "B1": "1", "B2": "2", "B3": "5"}, "6"],
  ["=SUMIF(A1:A3,\"A\",B1:B3)", {"A1": "a", "A2": "b", "A3": "a", "B1": "1", "B2": "2", "B3": "5"}, "6"],
  ["=COUNTIF(D1:D3,\">\"&DATE(2024,1,1))", {"D1": "2024-01-01", "D2": "2024-03-15", "D3": "2023-12-31"}, "1"],
  ["=COUNTIF(D1:D3,\">=2024-01-01\")", {"D1": "2024-01-01", "D2": "2024-03-15", "D3": "2023-12-31"}, "2"],
  ["=SUMIFS(B1:B3,A1:A3,\"A\",B1:B3,\">1\")", {"A1": "a", "A2": "b", "A3": "a", "B1": "1", "B2": "2", "B3": "5"}, "5"],
]);

table("dates in arithmetic, aggregates and functions", [
  ["=D1+30", {"D1": "2024-01-01", "D2": "2024-03-15", "D3": "2023-12-31"}, "2024-01-31"],
  ["=D2-D1", {"D1": "2024-01-01", "D2": "2024-03-15", "D3": "2023-12-31"}, "74"],
  ["=DATE(2024,1,5)+1", {"D1": "2024-01-01", "D2": "2024-03-15", "D3": "2023-12-31"}, "2024-01-06"],
  ["=COUNT(D1:D3)", {"D1": "2024-01-01", "D2": "2024-03-15", "D3": "2023-12-31"}, "3"],
  ["=MAX(D1:D3)", {"D1": "2024-01-01", "D2": "2024-03-15", "D3": "2023-12-31"}, "2024-03-15"],
  ["=MIN(D1:D3)", {"D1": "2024-01-01", "D2": "2024-03-15", "D3": "2023-12-31"}, "2023-12-31"],
  ["=D1>D3", {"D1": "2024-01-01", "D2": "2024-03-15", "D3": "2023-12-31"}, "true"],
  ["=ISNUMBER(D1)", {"D1": "2024-01-01", "D2": "2024-03-15", "D3": "2023-12-31"}, "true"],
  ["=D1-1", {"D1": "2024-01-01", "D2": "2024-03-15", "D3": "2023-12-31"}, "2023-12-31"],
  ["=YEAR(D1+365)", {"D1": "2024-01-01", "D2": "2024-03-15", "D3": "2023-12-31"}, "2024"],
  ["=DATEDIF(D1,D2,\"D\")", {"D1": "2024-01-01", "D2": "2024-03-15", "D3": "2023-12-31"}, "74"],
  ["=DATEVALUE(\"2024-03-15\")-DATEVALUE(\"2024-01-01\")", {"D1": "2024-01-01", "D2": "2024-03-15", "D3": "2023-12-31"}, "74"],
  ["=YEAR(45000)", {}, "2023"],
  ["=YEAR(DATEVALUE(\"2024-01-05\"))", {}, "2024"],
  ["=MONTH(DATEVALUE(\"2024-07-05\"))", {}, "7"],
  ["=DATEDIF(\"2024-01-31\",\"2024-03-01\",\"M\")", {}, "1"],
  ["=DATEDIF(\"2020-12-31\",\"2024-01-01\",\"Y\")", {}, "3"],
  ["=DATEDIF(\"2024-01-31\",\"2024-02-29\",\"M\")", {}, "0"],
  ["=DATEDIF(\"2020-02-29\",\"2021-02-28\",\"Y\")", {}, "0"],
]);

table("text functions", [
  ["=PROPER(\"hello wORLD o'neil 2nd x-ray\")", {}, "Hello World O'Neil 2Nd X-Ray"],
  ["=TEXT(1234567.891,\"#,##0.00\")", {}, "1,234,567.89"],
  ["=TEXT(7,\"000\")", {}, "007"],
  ["=TEXT(45000,\"mmm d, yyyy\")", {}, "Mar 15, 2023"],
  ["=TEXT(45000,\"mmmm\")", {}, "March"],
  ["=TEXT(45000,\"d/m/yy\")", {}, "15/3/23"],
  ["=TEXT(45000,\"dddd\")", {}, "Wednesday"],
  ["=TEXT(0.256,\"0.0%\")", {}, "25.6%"],
  ["=TEXT(1234.5,\"#,##0\")", {}, "1,235"],
  ["=TEXT(-1234.5,\"#,##0.0\")", {}, "-1,234.5"],
  ["=TEXT(0.5,\"#.00\")", {}, ".50"],
  ["=TEXT(3.14159,\"0.0#\")", {}, "3.14"],
  ["=SEARCH(\"b?d\",\"abcd\")", {}, "2"],
  ["=SEARCH(\"b*d\",\"xabcd\")", {}, "3"],
  ["=SEARCH(\"*\",\"abc\")", {}, "1"],
  ["=SEARCH(\"c\",\"abcabc\",4)", {}, "6"],
  ["=FIND(\"c\",\"abcabc\",4)", {}, "6"],
  ["=SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)", {}, "a-b+c"],
  ["=SUBSTITUTE(\"a-b-c\",\"-\",\"+\")", {}, "a+b+c"],
  ["=TEXT(D1,\"mmm d, yyyy\")", {"D1": "2024-01-01", "D2": "2024-03-15", "D3": "2023-12-31"}, "Jan 1, 2024"],
]);

table("sheet-qualified ranges", [
  ["=SUM(Sheet2!A1:B2)", {}, "11"],
  ["=COUNTIF(Sheet2!A1:B2,\">2\")", {}, "2"],
  ["=VLOOKUP(3,Sheet2!A1:B2,2)", {}, "5"],
], [{ id: "s2", name: "Sheet2", cells: cellsOf({"A1": "1", "B1": "2", "A2": "3", "B2": "5"}), columnNames: {}, rowNames: {} }]);
