import JSZip from "jszip";
import { describe, expect, it } from "vitest";

import { createWorkbook, type Sheet, type Workbook } from "../../../engines/sheets";
import { sheetWith } from "../../../engines/sheets/ops/test-sheets";
import { escapeXml } from "../xml";
import { xlsxBytes, xlsxFileName, xlsxParts, xlsxSheetNames, worksheetXml } from "../xlsx";

const DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>';
const MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

function workbook(...sheets: Sheet[]): Workbook {
  return { ...createWorkbook("Book"), sheets, activeSheetId: sheets[0].id };
}

// The compression method of each entry, read from the local file headers.
function entryMethods(bytes: Uint8Array): Record<string, number> {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const methods: Record<string, number> = {};
  for (let at = 0; at + 30 <= bytes.length && view.getUint32(at, true) === 0x04034b50; ) {
    const nameLength = view.getUint16(at + 26, true);
    const name = new TextDecoder().decode(bytes.subarray(at + 30, at + 30 + nameLength));
    methods[name] = view.getUint16(at + 8, true);
    at += 30 + nameLength + view.getUint16(at + 28, true) + view.getUint32(at + 18, true);
  }
  return methods;
}

const sheetData = (xml: string) => /<sheetData>(.*)<\/sheetData>/s.exec(xml)?.[1];

describe("XML text", () => {
  it.each([
    ["a & b", "a &amp; b"],
    ["<tag>", "&lt;tag&gt;"],
    [`"q" 'a'`, "&quot;q&quot; &apos;a&apos;"],
    ["&amp;", "&amp;amp;"],
    ["tab\tline\nret\r", "tab\tline\nret\r"],
    ["bell\u0007 nul\u0000 esc\u001b", "bell nul esc"],
    ["lone \ud800 surrogate", "lone  surrogate"],
    ["emoji 😀 kept", "emoji 😀 kept"],
    ["\ufffe\uffff", ""],
  ])("%j is written %j", (text, expected) => {
    expect(escapeXml(text)).toBe(expected);
  });
});

describe("the package", () => {
  it("holds the parts a spreadsheet needs, compressed, each XML part declared and in its namespace", async () => {
    const wb = workbook(sheetWith({ A1: "x" }, { id: "a", name: "One" }), sheetWith({ B2: "2" }, { id: "b", name: "Two" }));
    const bytes = await xlsxBytes(wb);
    const zip = await JSZip.loadAsync(bytes);
    const names = Object.keys(zip.files).filter((n) => !zip.files[n].dir).sort();
    expect(names).toEqual(["[Content_Types].xml", "_rels/.rels", "xl/_rels/workbook.xml.rels", "xl/styles.xml", "xl/workbook.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"]);
    const methods = entryMethods(bytes);
    for (const name of names) {
      expect(methods[name], name).toBe(8); // DEFLATE
      expect((await zip.file(name)!.async("string")).startsWith(DECLARATION)).toBe(true);
    }
    const part = (name: string) => zip.file(name)!.async("string");
    const types = await part("[Content_Types].xml");
    expect(types).toContain('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">');
    expect(types).toContain('<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>');
    expect(types).toContain('<Default Extension="xml" ContentType="application/xml"/>');
    expect(types).toContain('<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>');
    expect(types).toContain('<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>');
    for (const i of [1, 2])
      expect(types).toContain(`<Override PartName="/xl/worksheets/sheet${i}.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>`);
    expect(await part("_rels/.rels")).toContain(
      '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>',
    );
    expect(await part("xl/workbook.xml")).toContain(
      `<workbook xmlns="${MAIN}" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="One" sheetId="1" r:id="rId1"/><sheet name="Two" sheetId="2" r:id="rId2"/></sheets></workbook>`,
    );
    const rels = await part("xl/_rels/workbook.xml.rels");
    for (const i of [1, 2])
      expect(rels).toContain(`<Relationship Id="rId${i}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet${i}.xml"/>`);
    expect(rels).not.toContain("styles");
    const styles = await part("xl/styles.xml");
    expect(styles).toContain(`<styleSheet xmlns="${MAIN}">`);
    expect(styles).toContain('<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>');
    expect(styles).toContain('<fills count="1"><fill><patternFill patternType="none"/></fill></fills>');
    expect(styles).toContain('<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>');
    expect(await part("xl/worksheets/sheet2.xml")).toBe(`${DECLARATION}\n<worksheet xmlns="${MAIN}"><sheetData><row r="2"><c r="B2"><v>2</v></c></row></sheetData></worksheet>`);
  });

  it("names a sheet with its first 31 characters, then escaped", () => {
    const name = "Quarterly results & forecasts for 2026!!";
    expect(name).toHaveLength(40);
    const xml = xlsxParts(workbook(sheetWith({}, { name })))["xl/workbook.xml"];
    expect(xml).toContain('<sheet name="Quarterly results &amp; forecasts f" sheetId="1" r:id="rId1"/>');
  });

  it.each([
    ["a name office suites refuse loses its forbidden characters", ["a/b: [c]*?\\"], ["a_b_ _c____"]],
    ["repeated names, in any case, are told apart within 31 characters", ["Data", "data", "x".repeat(31), "x".repeat(31)], ["Data", "data (2)", "x".repeat(31), `${"x".repeat(27)} (2)`]],
    ["an empty name is the sheet's number", ["", "  ", "'quoted'"], ["Sheet1", "Sheet2", "quoted"]],
    ["the cut counts characters, never half of one", [`${"é".repeat(29)}😀😀😀`], [`${"é".repeat(29)}😀😀`]],
    ["control characters are dropped", ["tab\u0001bed"], ["tabbed"]],
  ])("%s", (_name, names, expected) => {
    expect(xlsxSheetNames(names.map((name) => ({ name })))).toEqual(expected);
  });
});

describe("a worksheet", () => {
  const xml = (cells: Record<string, string>, others: Sheet[] = []) => {
    const sheet = sheetWith(cells);
    return sheetData(worksheetXml(sheet, [sheet, ...others]));
  };

  it("writes a formula's computed value as a number and no formula", () => {
    expect(xml({ A1: "=1+1" })).toBe('<row r="1"><c r="A1"><v>2</v></c></row>');
  });

  it("writes numbers as number text and everything else as a preserved inline string, escaped", () => {
    expect(xml({ A1: "1.50", B1: " 7 ", C1: "two  words", D1: "a<b & 'c'", E1: "=1/0", F1: "1e400", G1: "true" })).toBe(
      '<row r="1"><c r="A1"><v>1.5</v></c><c r="B1"><v>7</v></c>' +
        '<c r="C1" t="inlineStr"><is><t xml:space="preserve">two  words</t></is></c>' +
        '<c r="D1" t="inlineStr"><is><t xml:space="preserve">a&lt;b &amp; &apos;c&apos;</t></is></c>' +
        '<c r="E1" t="inlineStr"><is><t xml:space="preserve">Infinity</t></is></c>' +
        '<c r="F1" t="inlineStr"><is><t xml:space="preserve">1e400</t></is></c>' +
        '<c r="G1" t="inlineStr"><is><t xml:space="preserve">true</t></is></c></row>',
    );
  });

  it("writes rows in order, only those with cells, their cells by column", () => {
    expect(xml({ C30: "c", AA3: "aa", B3: "b", A1: "a", Z3: "" })).toBe(
      '<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve">a</t></is></c></row>' +
        '<row r="3"><c r="B3" t="inlineStr"><is><t xml:space="preserve">b</t></is></c><c r="AA3" t="inlineStr"><is><t xml:space="preserve">aa</t></is></c></row>' +
        '<row r="30"><c r="C30" t="inlineStr"><is><t xml:space="preserve">c</t></is></c></row>',
    );
  });

  it("an empty sheet and a cell whose value is empty write no rows", () => {
    expect(xml({})).toBe("");
    expect(xml({ A1: "=B1" })).toBe("");
  });

  it("counts only plain keys inside the sheet: lower case, leading zeros and places past XFD1048576 are no cells", () => {
    expect(xml({ a1: "x", A01: "x", XFE1: "x", A1048577: "x", XFD1048576: "9" })).toBe('<row r="1048576"><c r="XFD1048576"><v>9</v></c></row>');
  });

  it("reads other sheets through the workbook's sheets", () => {
    const other = sheetWith({ B2: "41" }, { id: "o", name: "Other" });
    expect(xml({ A1: "=Other!B2+1" }, [other])).toBe('<row r="1"><c r="A1"><v>42</v></c></row>');
  });
});

describe("the file name", () => {
  it.each([
    ["report.xlsx", "report.xlsx"],
    ["report", "report.xlsx"],
    ["", "spreadsheet.xlsx"],
    ["a/b", "a_b.xlsx"],
  ])("%j exports as %s", (title, name) => {
    expect(xlsxFileName(title)).toBe(name);
  });
});
