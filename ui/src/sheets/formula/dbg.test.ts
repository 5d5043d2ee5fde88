import { it } from "vitest";
import type { CellMap, Sheet } from "../model";
import { computeValues } from "./engine";
import { WorkbookCalculation } from "./recalculation";
function cellsOf(values: Record<string, string>): CellMap {
  return Object.fromEntries(Object.entries(values).map(([k, raw]) => [k, { raw }]));
}
function sheet(id: string, name: string, values: Record<string, string>): Sheet {
  return { id, name, cells: cellsOf(values), columnNames: {}, rowNames: {} };
}
function generator(seed: number) {
  let state = seed >>> 0;
  const next = () => ((state = (state * 1664525 + 1013904223) >>> 0) / 2 ** 32);
  const int = (n: number) => Math.floor(next() * n);
  const key = () => `${"ABCD"[int(4)]}${1 + int(6)}`;
  const forms = (): string[] => [
    String(int(20) - 5), ["apple", "Pear", "", "2024-01-15", "true"][int(5)], `=${key()}+${key()}`, `=${key()}`, `=${key()}&"-"&${key()}`, `=SUM(${key()}:${key()})`, `=IF(${key()}>3,${key()},${key()}*2)`, `=IF(${key()}="apple",1,0)`, `=COUNTIF(A1:D6,">2")+${key()}`, `=SUMIF(A1:A6,">0",B1:B6)`, `=VLOOKUP(${key()},A1:C6,2)`, `=INDEX(A1:D6,${1 + int(6)},${1 + int(4)})`, `=IFERROR(MATCH(${key()},B1:B6,0),"none")`, `=Other!${key()}+1`, `=SUM(Other!A1:B3)+${key()}`, `=${key()}+30`, `=MAX(${key()}:${key()})`,
  ];
  return { int, key, forms };
}
it("dbg", () => {
  const g = generator(3);
  const fill = () => { const values: Record<string, string> = {}; for (let i = 0; i < 14; i++) values[g.key()] = g.forms()[g.int(17)]; return values; };
  const main = sheet("m", "Main", fill());
  const otherValues = fill(); otherValues[g.key()] = `=Main!${g.key()}*2`;
  const other = sheet("o", "Other", otherValues);
  console.log("main", JSON.stringify(Object.fromEntries(Object.entries(main.cells).map(([k,c])=>[k,c.raw]))));
  console.log(JSON.stringify(Object.fromEntries(Object.entries(other.cells).map(([k,c])=>[k,c.raw]))));
  const calc = new WorkbookCalculation([main, other]);
  console.log("full", JSON.stringify(computeValues(main.cells,[main,other])));
  console.log("calc", JSON.stringify(calc.values("m")));
  const onMain = g.int(3) > 0; const target = onMain ? main : other; const key = g.key();
  const raw = g.int(6) === 0 ? null : g.forms()[g.int(17)];
  console.log("edit", onMain, key, raw);
  calc.setCells(target.id, { [key]: raw });
  const cells = { ...target.cells }; if (raw === null) delete cells[key]; else cells[key] = { raw };
  const m2 = onMain ? { ...main, cells } : main; const o2 = onMain ? other : { ...other, cells };
  console.log("full2", JSON.stringify(computeValues(m2.cells,[m2,o2])));
  console.log("calc2", JSON.stringify(calc.values("m")));
  const fresh = new WorkbookCalculation([m2, o2]);
  console.log("fresh", JSON.stringify(fresh.values("m")));
});
