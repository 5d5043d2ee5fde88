// @vitest-environment jsdom
// The fixture workbook's package, rebuilt by the writer, holds the cells
// LibreOffice Calc read from it (committed in ../tools/libreoffice_reading.json;
// ../tools/README.md says how to read it again).
import JSZip from "jszip";
import { describe, expect, it } from "vitest";

import { parseCellKey, readNumber } from "../../../engines/sheets";
import reading from "../tools/libreoffice_reading.json";
import { XLSX_FIXTURE } from "../tools/xlsxFixture";
import { xlsxBytes } from "../xlsx";

const MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Read as an XML reader would: a part that is not well-formed fails here as it would in Calc.
function parseXml(xml: string): Document {
  const doc = new DOMParser().parseFromString(xml, "application/xml");
  const error = doc.getElementsByTagName("parsererror")[0];
  if (error) throw new Error(`not well-formed: ${error.textContent}`);
  return doc;
}

interface WrittenCell {
  col: number;
  row: number;
  text: string;
  number: boolean;
}

function writtenCells(xml: string): WrittenCell[] {
  return [...parseXml(xml).getElementsByTagNameNS(MAIN, "c")].map((c) => {
    const ref = parseCellKey(c.getAttribute("r") ?? "")!;
    const number = c.getAttribute("t") === null;
    const text = (number ? c.getElementsByTagNameNS(MAIN, "v")[0] : c.getElementsByTagNameNS(MAIN, "t")[0])?.textContent ?? "";
    return { ...ref, text, number };
  });
}

describe("the Excel package as LibreOffice Calc reads it", async () => {
  const zip = await JSZip.loadAsync(await xlsxBytes(XLSX_FIXTURE));
  const book = await zip.file("xl/workbook.xml")!.async("string");
  const names = [...parseXml(book).getElementsByTagNameNS(MAIN, "sheet")].map((e) => e.getAttribute("name"));

  it("has the sheets, in order, under the names Calc gave them", () => {
    expect(names).toEqual(reading.sheets.map((s) => s.name));
  });

  it.each(reading.sheets.map((s, i) => [s.name, i] as const))("sheet %j holds the values Calc read", async (_name, i) => {
    const rows = reading.sheets[i].rows;
    const cells = writtenCells(await zip.file(`xl/worksheets/sheet${i + 1}.xml`)!.async("string"));
    const written = new Map(cells.map((c) => [`${c.col}:${c.row}`, c]));
    rows.forEach((fields, row) =>
      fields.forEach((read, col) => {
        const cell = written.get(`${col}:${row}`);
        const where = `row ${row + 1}, column ${col + 1}`;
        if (cell?.number) expect(Number(cell.text), where).toBe(readNumber(read));
        else expect(cell?.text ?? "", where).toBe(read);
      }),
    );
    for (const cell of cells) expect(cell.row < rows.length && cell.col < (rows[cell.row]?.length ?? 0), `${cell.text} lies where Calc read nothing`).toBe(true);
  });
});
