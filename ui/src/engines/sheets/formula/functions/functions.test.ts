import { afterEach, describe, expect, it, vi } from "vitest";
import type { CellMap } from "../../model";
import { evaluateCell } from "../engine";
import { FUNCTION_NAMES, FUNCTIONS } from ".";

function evaluate(formula: string, values: Record<string, string> = {}): string {
  const cells: CellMap = Object.fromEntries(Object.entries({ ...values, Z99: formula }).map(([k, raw]) => [k, { raw }]));
  return evaluateCell("Z99", cells);
}

type Case = [formula: string, cells: Record<string, string>, expected: string];

function table(name: string, cases: Case[]) {
  describe(name, () => {
    it.each(cases)("%s over %j → %s", (formula, cells, expected) => {
      expect(evaluate(formula, cells)).toBe(expected);
    });
  });
}

const mixed = { A1: "1", A2: "", A3: "x" };
const oneToFour = { A1: "1", A2: "2", A3: "3", A4: "4" };

table("aggregates", [
  ["=SUM(A1:A3)", mixed, "1"],
  ["=COUNT(A1:A3)", mixed, "1"],
  ["=AVERAGE(A1:A3)", mixed, "1"],
  ["=AVG(A1:A4)", oneToFour, "2.5"],
  ["=COUNTA(A1:A3)", mixed, "2"],
  ["=COUNTA(A1,A2,\"z\")", mixed, "2"],
  ["=SUM()", {}, "0"],
  ["=AVERAGE(A2)", mixed, "0"],
  ["=SUM(A1:A4,10)", oneToFour, "20"],
  ["=SUM(A4:A1)", oneToFour, "10"],
  ["=SUM(A1:B)", oneToFour, "0"],
  ["=MIN(A1:A4)", oneToFour, "1"],
  ["=MAX(A1:A4)", oneToFour, "4"],
  ["=MAX()", {}, "0"],
  ["=MEDIAN(A1:A4)", oneToFour, "2.5"],
  ["=MEDIAN(3,1,2)", {}, "2"],
  ["=STDEV(A1:A4)", oneToFour, String(Math.sqrt(5 / 3))],
  ["=VAR(A1:A4)", oneToFour, String(5 / 3)],
  ["=VAR(1)", {}, "0"],
  ["=SUM(A1,B1)", { A1: " 2 ", B1: "3" }, "5"],
]);

table("rounding and arithmetic", [
  ["=ROUND(2.345,2)", {}, "2.35"],
  ["=ROUND(1.005,2)", {}, "1.01"],
  ["=ROUND(2.5)", {}, "3"],
  ["=ROUND(-2.5)", {}, "-3"],
  ["=ROUND(2.50,1)", {}, "2.5"],
  ["=ROUND(5,-1)", {}, "10"],
  ["=ROUND(5,101)", {}, "#ERROR"],
  ["=ROUND(1.26,1.9)", {}, "1.3"],
  ["=ROUND()", {}, "0"],
  ["=ROUNDUP(-1.5,0)", {}, "-2"],
  ["=ROUNDUP(1.21,1)", {}, "1.3"],
  ["=ROUNDDOWN(1.29,1)", {}, "1.2"],
  ["=ROUNDDOWN(-1.5)", {}, "-1"],
  ["=ABS(-3)", {}, "3"],
  ["=POWER(2,10)", {}, "1024"],
  ["=POW(2)", {}, "#ERROR"],
  ["=SQRT(16)", {}, "4"],
  ["=SQRT(-1)", {}, "#ERROR"],
  ["=MOD(-3,2)", {}, "1"],
  ["=MOD(7,0)", {}, "#ERROR"],
  ["=CEILING(4.2)", {}, "5"],
  ["=CEILING(4.2,0.5)", {}, "4.5"],
  ["=FLOOR(4.7,2)", {}, "4"],
  ["=FLOOR(4,0)", {}, "#ERROR"],
  ["=INT(-1.5)", {}, "-2"],
  ["=LOG(1000)", {}, "3"],
  ["=LOG(8,2)", {}, "3"],
  ["=LOG(0)", {}, "#ERROR"],
  ["=LN(1)", {}, "0"],
  ["=LN(0)", {}, "#ERROR"],
  ["=EXP()", {}, "1"],
  ["=EXP(0)", {}, "1"],
  ["=PI()", {}, "3.141592653589793"],
  ["=RANDBETWEEN(1)", {}, "#ERROR"],
  ["=RANDBETWEEN(3.2,3.9)", {}, "#ERROR"],
  ["=RANDBETWEEN(2.5,3.5)", {}, "3"],
]);

table("logic", [
  ["=IF(A1>5,\"big\",\"small\")", { A1: "7" }, "big"],
  ["=IF(A1>5,\"big\",\"small\")", { A1: "2" }, "small"],
  ["=IF(A1>5,'big','small')", { A1: "7" }, "big"],
  ["=IF(A1>5,\"big\")", { A1: "7" }, "big"],
  ["=IF(A1>5,\"big\")", { A1: "3" }, "false"],
  ["=IF(A1,B1,C1)", { A1: "false", B1: "b", C1: "c" }, "c"],
  ["=IF(A1,1,2)", { A1: "0.0" }, "1"],
  ["=IF(A1>5,\"a, b\",\"c\")", { A1: "7" }, "a, b"],
  ["=IF(A1>5,A1*2,0)", { A1: "7" }, "14"],
  ["=IFS(A1>5,\"x\",A1>1,\"y\")", { A1: "3" }, "y"],
  ["=IFS(A1>5,\"x\")", { A1: "3" }, "#N/A"],
  ["=IFERROR(VLOOKUP(\"q\",A1:B1,2),\"none\")", { A1: "a", B1: "1" }, "none"],
  ["=IFERROR(A1,\"none\")", { A1: "ok" }, "ok"],
  ["=IFERROR(A1)", {}, "#ERROR"],
  ["=AND(1,A1>2)", { A1: "3" }, "true"],
  ["=AND(1,0)", {}, "false"],
  ["=AND()", {}, "true"],
  ["=OR(0,FALSE)", {}, "false"],
  ["=OR(0,A1)", { A1: "x" }, "true"],
  ["=NOT()", {}, "true"],
  ["=NOT(1)", {}, "false"],
  ["=ISBLANK(C9)", {}, "true"],
  ["=ISBLANK(A1)", { A1: "x" }, "false"],
  ["=ISNUMBER(C9)", {}, "false"],
  ["=ISNUMBER(A1)", { A1: " 4 " }, "true"],
]);

table("criteria and conditional aggregates", [
  ["=COUNTIF(A1:A4,\">2\")", oneToFour, "2"],
  ["=COUNTIF(A1:A4,\">=2\")", oneToFour, "3"],
  ["=COUNTIF(A1:A4,\"<2\")", oneToFour, "1"],
  ["=COUNTIF(A1:A4,\"<=2\")", oneToFour, "2"],
  ["=COUNTIF(A1:A4,\"<>2\")", oneToFour, "3"],
  ["=COUNTIF(A1:A4,\"=2\")", oneToFour, "1"],
  ["=COUNTIF(A1:A4,2)", oneToFour, "1"],
  ["=COUNTIF(A1:A4,B1)", { ...oneToFour, B1: "3" }, "1"],
  ["=COUNTIF(A1:A3,\"a*\")", { A1: "apple", A2: "Avocado", A3: "pear" }, "2"],
  ["=COUNTIF(A1:A3,\"?ear\")", { A1: "apple", A2: "Avocado", A3: "pear" }, "1"],
  ["=COUNTIF(A1:A3,\"a.c\")", { A1: "abc", A2: "a.c", A3: "A.C" }, "2"],
  ["=COUNTIF(A1:A3,\"=a.c\")", { A1: "abc", A2: "a.c", A3: "A.C" }, "2"],
  ["=COUNTIF(A1:A3,\"(x)*\")", { A1: "(x)1", A2: "x1", A3: "" }, "1"],
  ["=COUNTIF(A1:A2,\"APPLE\")", { A1: "apple", A2: "pear" }, "1"],
  ["=COUNTIF(A1:A2,\"\")", { A1: "", A2: "x" }, "1"],
  ["=COUNTIF(A1:A4)", oneToFour, "#ERROR"],
  ["=COUNTIF(A1,\">2\")", oneToFour, "#ERROR"],
  ["=SUMIF(A1:A4,\">2\")", oneToFour, "7"],
  ["=SUMIF(A1:A3,\"a\",B1:B3)", { A1: "a", A2: "b", A3: "a", B1: "1", B2: "2", B3: "x" }, "1"],
  ["=SUMIF(A1:A3,\"a\",B1:B2)", { A1: "a", A2: "b", A3: "a", B1: "1", B2: "2", B3: "5" }, "6"],
  ["=AVERAGEIF(A1:A4,\">1\")", oneToFour, "3"],
  ["=AVERAGEIF(A1:A4,\">9\")", oneToFour, "0"],
  ["=COUNTIFS(A1:A4,\">1\",B1:B4,\"y\")", { ...oneToFour, B1: "y", B2: "y", B3: "n", B4: "y" }, "2"],
  ["=COUNTIFS(A1:A4,\">1\",B1:B3,\"y\")", oneToFour, "#ERROR"],
  ["=COUNTIFS(A1:A4)", oneToFour, "#ERROR"],
  ["=SUMIFS(A1:A4,B1:B4,\"y\")", { ...oneToFour, B1: "y", B2: "y", B3: "n", B4: "y" }, "7"],
  ["=SUMIFS(A1:A4,B1:B4)", oneToFour, "#ERROR"],
  ["=AVERAGEIFS(A1:A4,B1:B4,\"y\")", { ...oneToFour, B1: "y", B2: "n", B3: "n", B4: "y" }, "2.5"],
]);

const fruit = { A1: "a", B1: "1", A2: "b", B2: "2", A3: "c", B3: "3" };

table("lookups", [
  ["=VLOOKUP(\"b\",A1:B3,2)", fruit, "2"],
  ["=VLOOKUP(\"b\",A1:B3,3)", fruit, "#REF"],
  ["=VLOOKUP(\"z\",A1:B3,2)", fruit, "#N/A"],
  ["=VLOOKUP(\"b\",A1:B3,0)", fruit, "#ERROR"],
  ["=VLOOKUP(\"b\",A1:B3)", fruit, "#ERROR"],
  ["=VLOOKUP(2,B1:B3,1)", fruit, "2"],
  ["=HLOOKUP(\"y\",A1:C2,2)", { A1: "x", B1: "y", C1: "z", B2: "22" }, "22"],
  ["=HLOOKUP(\"y\",A1:C1,3)", { A1: "x", B1: "y", B3: "beyond" }, "#REF"],
  ["=HLOOKUP(\"q\",A1:C1,2)", { A1: "x" }, "#N/A"],
  ["=INDEX(A1:B3,2,2)", fruit, "2"],
  ["=INDEX(A1:B3,3)", fruit, "c"],
  ["=INDEX(A1:B3,x)", fruit, "#ERROR"],
  ["=MATCH(\"c\",A1:A3)", fruit, "3"],
  ["=MATCH(\"q\",A1:A3)", fruit, "#N/A"],
  ["=XLOOKUP(\"c\",A1:A3,B1:B3)", fruit, "3"],
  ["=XLOOKUP(\"q\",A1:A3,B1:B3,\"none\")", fruit, "none"],
  ["=XLOOKUP(\"q\",A1:A3,B1:B3)", fruit, "#N/A"],
  ["=XLOOKUP(\"c\",A1:A3,B1:B2)", fruit, "#N/A"],
  ["=XLOOKUP(\"c\",A1:A3,B1)", fruit, "#ERROR"],
  ["=UNIQUE(A1:A4,\"z\")", { A1: "x", A2: "y", A3: "x", A4: "" }, "x, y, z"],
  ["=FILTER(A1:B3,\">1\")", { A1: "1", B1: "a", A2: "2", B2: "b", A3: "3", B3: "c" }, "2 b; 3 c"],
  ["=ARRAYFORMULA(SUM(A1:A2,5))", { A1: "1", A2: "2" }, "8"],
]);

table("text", [
  ["=CONCAT(A1,\"-\",2)", { A1: "x" }, "x-2"],
  ["=CONCATENATE(\"a\",\"b\")", {}, "ab"],
  ["=LEN(\"héllo\")", {}, "5"],
  ["=UPPER(\"abc\")", {}, "ABC"],
  ["=LOWER(\"ABC\")", {}, "abc"],
  ["=PROPER(\"hello wORLD o'neil\")", {}, "Hello World O'Neil"],
  ["=TRIM(\"  a   b  \")", {}, "a b"],
  ["=LEFT(\"abc\")", {}, "a"],
  ["=LEFT(\"abcdef\",-2)", {}, "abcd"],
  ["=RIGHT(\"abc\",0)", {}, ""],
  ["=RIGHT(\"abc\",2)", {}, "bc"],
  ["=RIGHT(\"abcdef\",-2)", {}, "cdef"],
  ["=MID(\"abcdef\",2,3)", {}, "bcd"],
  ["=MID(\"abcdef\",0,3)", {}, "ab"],
  ["=MID(\"abcdef\",-5,2)", {}, ""],
  ["=SUBSTITUTE(\"a-b-c\",\"-\",\"+\")", {}, "a+b+c"],
  ["=SUBSTITUTE(\"abc\",\"\",\".\")", {}, "a.b.c"],
  ["=FIND(\"B\",\"abc\")", {}, "#VALUE"],
  ["=FIND(\"b\",\"abc\")", {}, "2"],
  ["=SEARCH(\"B\",\"abc\")", {}, "2"],
  ["=SEARCH(\"*\",\"abc\")", {}, "1"],
  ["=REPT(\"ab\",2.7)", {}, "abab"],
  ["=REPT(\"ab\",-1)", {}, ""],
  ["=TEXT(3.14159,\"0.00\")", {}, "3.14"],
  ["=TEXT(0.256,\"0.0%\")", {}, "25.6%"],
  ["=TEXT(2,\"#\")", {}, "2"],
  ["=TEXT(2,\"0.000\")", {}, "2.000"],
  ["=TEXT(\"2024-03-09\",\"dd/mm/yyyy\")", {}, "09/03/2024"],
  ["=TEXT(45000,\"YYYY-MM-DD\")", {}, "2023-03-15"],
  ["=TEXT(\"soon\",\"yyyy\")", {}, "soon"],
  ["=TEXT(\"abc\",\"plain\")", {}, "abc"],
  ["=TEXT(1)", {}, "#ERROR"],
]);

table("dates", [
  ["=DATE(2024,1,5)", {}, "2024-01-05"],
  ["=DATE(2024,13,1)", {}, "2025-01-01"],
  ["=DATE(2024,3,0)", {}, "2024-02-29"],
  ["=DATE(24,1,1)", {}, "1924-01-01"],
  ["=DATE(2024,1)", {}, "#ERROR"],
  ["=DATE(1e300,1,1)", {}, "#ERROR"],
  ["=YEAR(A1)", { A1: "2024-01-01" }, "2024"],
  ["=MONTH(A1)", { A1: "2024-01-01" }, "1"],
  ["=DAY(A1)", { A1: "2024-01-01" }, "1"],
  ["=DAY(\"2024-12-31T23:30\")", {}, "31"],
  ["=YEAR(\"tomorrow\")", {}, "#VALUE"],
  ["=YEAR(\"2024-02-30\")", {}, "#VALUE"],
  ["=YEAR(DATE(2030,1,1))", {}, "2030"],
  ["=DATEVALUE(A1)", { A1: "1970-01-02" }, "25570"],
  ["=DATEVALUE(\"1899-12-30\")", {}, "0"],
  ["=DATEVALUE(\"x\")", {}, "#VALUE"],
  ["=DATEDIF(\"2024-01-01\",\"2024-03-15\",\"d\")", {}, "74"],
  ["=DATEDIF(\"2024-01-31\",\"2024-03-01\",\"M\")", {}, "1"],
  ["=DATEDIF(\"2020-12-31\",\"2024-01-01\",\"Y\")", {}, "3"],
  ["=DATEDIF(\"2024-01-01T00:00\",\"2024-01-02T12:00\",\"D\")", {}, "1"],
  ["=DATEDIF(\"2024-01-01\",\"2024-03-15\",\"W\")", {}, "#VALUE"],
  ["=DATEDIF(\"x\",\"2024-03-15\",\"D\")", {}, "#VALUE"],
  ["=DATEDIF(\"2024-01-01\",\"2024-03-15\")", {}, "#ERROR"],
]);

table("finance", [
  ["=PMT(0.05,10,1000)", {}, "-129.5"],
  ["=PMT(0,10,1000)", {}, "-100"],
  ["=PMT(0.05,10)", {}, "#ERROR"],
  ["=FV(0.05,10,-100)", {}, "1257.79"],
  ["=FV(0,10,-100,-50)", {}, "1050"],
  ["=PV(0.05,10,-100)", {}, "772.17"],
  ["=PV(0,10,-100)", {}, "1000"],
  ["=NPV(0.1,A1:A3)", { A1: "100", A2: "100", A3: "100" }, "248.69"],
  ["=NPV(x,1)", {}, "#ERROR"],
  ["=IRR(A1:A3)", { A1: "-100", A2: "60", A3: "60" }, "0.1307"],
  ["=IRR(A1:A1)", { A1: "-100" }, "#ERROR"],
  ["=RATE(10,-100,700)", {}, "0.0707"],
  ["=RATE(10,-100,1000)", {}, "0"],
  ["=RATE(10,-100)", {}, "#ERROR"],
  ["=IRR(A1:A3,0.2)", { A1: "-100", A2: "60", A3: "60" }, "0.1307"],
  ["=PERCENTCHANGE(50,75)", {}, "50"],
  ["=PERCENTCHANGE(-50,-25)", {}, "50"],
  ["=PERCENTCHANGE(0,5)", {}, "#ERROR"],
  ["=GROWTH(100,121,2)", {}, "10"],
  ["=GROWTH(0,121,2)", {}, "#ERROR"],
]);

describe("clock and randomness", () => {
  afterEach(() => vi.useRealTimers());

  it.each([
    ["=TODAY()", "2024-01-05"],
    ["=NOW()", "2024-01-05 03:04:09"],
    ["=YEAR(TODAY())", "2024"],
  ])("%s → %s", (formula, expected) => {
    vi.useFakeTimers({ now: new Date("2024-01-05T03:04:09.500Z") });
    expect(evaluate(formula)).toBe(expected);
  });

  it("RAND is in [0, 1) and RANDBETWEEN within its bounds", () => {
    for (let i = 0; i < 50; i++) {
      const r = Number(evaluate("=RAND()"));
      expect(r >= 0 && r < 1).toBe(true);
      const k = Number(evaluate("=RANDBETWEEN(1,3)"));
      expect([1, 2, 3]).toContain(k);
    }
  });
});

describe("function names", () => {
  it("offers 72 names, every one known to the evaluator, finance left out", () => {
    expect(FUNCTION_NAMES).toHaveLength(72);
    for (const name of FUNCTION_NAMES) expect(FUNCTIONS.has(name), name).toBe(true);
    for (const name of ["PMT", "FV", "PV", "NPV", "IRR", "RATE", "PERCENTCHANGE", "GROWTH"]) {
      expect(FUNCTIONS.has(name)).toBe(true);
      expect(FUNCTION_NAMES).not.toContain(name);
    }
    expect(FUNCTIONS.size).toBe(80);
  });
});

describe.each([
  ["Pacific/Kiritimati", -840, "2"],
  ["America/Los_Angeles", 480, "1"],
  ["UTC", 0, "1"],
])("calendar dates in time zone %s", (zone, offsetMinutes, localDayOfInstant) => {
  const saved = process.env.TZ;
  afterEach(() => {
    process.env.TZ = saved;
  });

  it.each<Case>([
    ["=DATE(2024,1,5)", {}, "2024-01-05"],
    ["=YEAR(A1)", { A1: "2024-01-01" }, "2024"],
    ["=DAY(A1)", { A1: "2024-01-01" }, "1"],
    ["=DATEVALUE(A1)", { A1: "1970-01-02" }, "25570"],
    ["=TEXT(25569,\"yyyy-mm-dd\")", {}, "1970-01-01"],
    ["=DAY(\"2024-03-10T01:30\")", {}, "10"],
  ])("%s over %j → %s", (formula, cells, expected) => {
    process.env.TZ = zone;
    expect(new Date(2024, 0, 1).getTimezoneOffset()).toBe(offsetMinutes);
    expect(evaluate(formula, cells)).toBe(expected);
  });

  it("a date-time with an offset shows the local calendar day of that instant", () => {
    process.env.TZ = zone;
    expect(evaluate('=DAY("2024-01-01T23:30:00Z")')).toBe(localDayOfInstant);
    expect(evaluate('=DAY("2024-01-01T23:30:00+01:00")')).toBe(zone === "Pacific/Kiritimati" ? "2" : "1");
  });
});
