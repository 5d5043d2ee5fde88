// The exports read back by the programs users open them with: the document
// as DOCX, PDF, PPTX and Markdown, the workbook as XLSX and CSV, converted
// by LibreOffice (soffice --headless --convert-to), poppler (pdftotext,
// pdffonts) and CommonMark (cmark, cmark-gfm), and every word found in
// order, list items at their levels, table cells in their rows, every
// script's font in the PDF and every sheet's values as the grid shows them.
//
//   node ui/tests/readback/read_back.cjs            writes the fixtures with the page's writers, then checks them
//   node ui/tests/readback/read_back.cjs DIR        checks the files in DIR (with its expected.json)
//   node ui/tests/readback/read_back.cjs --write DIR writes the fixtures only (a journey exports them from the page)
"use strict";
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const uiDir = path.resolve(__dirname, "..", "..");
const failures = [];
let passed = 0;

function check(name, ok, detail = "") {
  if (ok) {
    passed++;
    console.log(`ok - ${name}`);
  } else {
    failures.push(name);
    console.log(`not ok - ${name}${detail ? `\n    ${detail.replace(/\n/g, "\n    ")}` : ""}`);
  }
}

// Each outside program gets a bounded time: a hung converter fails the check instead of the run.
function run(program, args, options = {}) {
  return execFileSync(program, args, { encoding: "utf8", timeout: 180_000, maxBuffer: 64 * 1024 * 1024, stdio: ["ignore", "pipe", "pipe"], ...options });
}

// ---------------------------------------------------------------- words

const CJK = "\\p{Script=Han}\\p{Script=Hiragana}\\p{Script=Katakana}\\p{Script=Hangul}";
// A CJK character or an emoji is a word of its own; other words are runs of letters, marks and digits.
const WORD = new RegExp(`\\p{Extended_Pictographic}|[${CJK}]|(?:(?![${CJK}])[\\p{L}\\p{M}\\p{N}])+`, "gu");
const words = (text) => text.normalize("NFKC").match(WORD) ?? [];

/**
 * The first expected word that the text does not hold in order, or null.
 * The text is read as its words run together, so a word a reader splits
 * (H₂O written as "H", "2", "O" by one, "H2O" by another) is still found.
 */
function missingInOrder(expected, text) {
  const got = words(text).join("");
  let at = 0;
  for (const [i, word] of expected.entries()) {
    const found = got.indexOf(word, at);
    if (found < 0) return `word ${i + 1} "${word}" not found after "…${got.slice(Math.max(0, at - 40), at)}"`;
    at = found + word.length;
  }
  return null;
}

function decodeEntities(html) {
  return html
    .replace(/&#(\d+);/g, (_, n) => String.fromCodePoint(Number(n)))
    .replace(/&#x([0-9a-f]+);/gi, (_, n) => String.fromCodePoint(parseInt(n, 16)))
    .replace(/&quot;/g, '"')
    .replace(/&lt;/g, "<")
    .replace(/&gt;/g, ">")
    .replace(/&amp;/g, "&");
}
const htmlText = (html) => decodeEntities(html.replace(/<[^>]*>/g, " "));

// ---------------------------------------------------------------- levels and rows

// The depth of each list item in HTML a CommonMark reader wrote.
function htmlListLevels(html) {
  const out = [];
  let depth = 0;
  for (const m of html.matchAll(/<(\/?)(ul|ol)\b[^>]*>|<li\b[^>]*>([^<]*)/g)) {
    if (m[2]) depth += m[1] ? -1 : 1;
    else out.push({ text: decodeEntities(m[3]).trim(), level: depth - 1 });
  }
  return out;
}

/** The items' levels as a reader shows them: the distinct left edges (or indents) of their lines, in rank. */
function levelsByIndent(items, indentOf) {
  const indents = items.map((item) => indentOf(item.text));
  if (indents.some((x) => x === null)) return { error: `no line for "${items[indents.indexOf(null)].text}"` };
  const distinct = [...new Set(indents.map((x) => Math.round(x)))].sort((a, b) => a - b);
  const rank = (x) => distinct.findIndex((d) => Math.abs(d - x) <= 2);
  return { levels: indents.map(rank) };
}

function checkLevels(format, expected, levelsOf) {
  for (const [n, list] of expected.lists.entries()) {
    const got = levelsOf(list);
    const want = list.map((i) => i.level);
    const ok = got.levels && got.levels.every((l, i) => l === want[i]);
    check(`${format}: list ${n + 1} has every item at its level`, ok, got.error ?? `levels ${JSON.stringify(got.levels)}, wanted ${JSON.stringify(want)}`);
  }
}

// Words with their boxes, from `pdftotext -bbox`.
function pdfWords(file, pages = []) {
  const html = run("pdftotext", [...pages, "-bbox", file, "-"]);
  const out = [];
  let page = 0;
  for (const m of html.matchAll(/<page\b|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)) {
    if (m[0] === "<page") {
      page++;
      continue;
    }
    out.push({ page, x: Number(m[1]), y: Number(m[2]), h: Number(m[4]) - Number(m[2]), text: decodeEntities(m[5]) });
  }
  return out;
}

// The left edge of the line that holds an item's text in a PDF.
function pdfIndent(boxes) {
  return (text) => {
    const first = text.split(" ")[0];
    const at = boxes.findIndex((b, i) => b.text === first && boxes[i + 1]?.text === text.split(" ")[1]);
    return at < 0 ? null : boxes[at].x;
  };
}

/** Every row's cells in order: on one line of `-layout` text, or as consecutive lines. */
function checkTableLines(format, expected, text, oneLine) {
  const lines = text.split(/\r?\n/).map((l) => l.trim()).filter((l) => l !== "");
  if (oneLine) {
    for (const row of expected.table) {
      const line = lines.find((l) => l.startsWith(row[0]) || l.includes(` ${row[0]} `));
      const ok = line !== undefined && missingInOrder(words(row.join(" ")), line) === null && words(line).length === words(row.join(" ")).length;
      check(`${format}: table row "${row[0]}" holds its cells in order`, ok, `line: ${JSON.stringify(line)}`);
    }
    return;
  }
  const cells = expected.table.flat();
  const start = lines.indexOf(cells[0]);
  const got = start < 0 ? [] : lines.slice(start, start + cells.length);
  check(`${format}: table cells stand row by row in order`, JSON.stringify(got) === JSON.stringify(cells), `got ${JSON.stringify(got)}`);
}

// ---------------------------------------------------------------- sheets

function readCsv(text) {
  const rows = [];
  let row = [];
  let field = "";
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') (field += '"'), i++;
      else if (c === '"') quoted = false;
      else field += c;
    } else if (c === '"') quoted = true;
    else if (c === ",") row.push(field), (field = "");
    else if (c === "\n" || c === "\r") {
      if (c === "\r" && text[i + 1] === "\n") i++;
      row.push(field), rows.push(row), (row = []), (field = "");
    } else field += c;
  }
  if (field !== "" || row.length > 0) row.push(field), rows.push(row);
  return rows;
}

// Two values shown alike: the same text, or the same number however it is written.
const sameValue = (a, b) => a === b || (a.trim() !== "" && b.trim() !== "" && Number.isFinite(Number(a)) && Number(a) === Number(b));

function sameGrid(rows, grid) {
  const height = Math.max(rows.length, grid.length);
  for (let r = 0; r < height; r++) {
    const width = Math.max(rows[r]?.length ?? 0, grid[r]?.length ?? 0);
    for (let c = 0; c < width; c++) {
      const got = rows[r]?.[c] ?? "";
      const want = grid[r]?.[c] ?? "";
      if (!sameValue(got, want)) return `row ${r + 1} column ${c + 1}: ${JSON.stringify(got)}, the grid shows ${JSON.stringify(want)}`;
    }
  }
  return null;
}

// ---------------------------------------------------------------- the run

function writeFixtures(dir) {
  run(process.execPath, [path.join(uiDir, "node_modules", "vitest", "vitest.mjs"), "run", "--config", "src/engines/editor/export/tools/vitest.config.ts"], {
    cwd: uiDir,
    env: { ...process.env, LUMRA_READBACK_OUT: dir },
  });
}

function convert(dir) {
  const out = path.join(dir, "converted");
  fs.mkdirSync(out, { recursive: true });
  // One LibreOffice profile for the run, out of the user's own; one soffice run per target format.
  const profile = `-env:UserInstallation=file://${path.join(dir, "profile")}`;
  const files = JSON.parse(fs.readFileSync(path.join(dir, "expected.json"), "utf8")).files;
  const soffice = (target, names) => run("soffice", [profile, "--headless", "--convert-to", target, "--outdir", out, ...names.map((n) => path.join(dir, n))]);
  soffice("txt:Text", [files.docx]);
  soffice("pdf", [files.docx, files.pptx]);
  if (fs.existsSync(path.join(dir, "workbook.xlsx"))) soffice("csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,false,false,false,-1", ["workbook.xlsx"]);
  return out;
}

function main() {
  if (process.argv[2] === "--write") {
    writeFixtures(path.resolve(process.argv[3]));
    return;
  }
  const given = process.argv[2];
  const dir = given ? path.resolve(given) : fs.mkdtempSync(path.join(os.tmpdir(), "lumra-readback-"));
  try {
    if (!given) writeFixtures(dir);
    const expected = JSON.parse(fs.readFileSync(path.join(dir, "expected.json"), "utf8"));
    const file = (name) => path.join(dir, name);
    const converted = convert(dir);
    const base = (name) => path.join(converted, path.basename(name).replace(/\.[^.]+$/, ""));
    const want = words(expected.words);

    // DOCX, as LibreOffice Writer reads it: text, list indents, table cells; its PDF: heading sizes, the page break.
    const docxText = fs.readFileSync(`${base(expected.files.docx)}.txt`, "utf8");
    check("DOCX (LibreOffice text): every word, in order", missingInOrder(want, docxText) === null, missingInOrder(want, docxText) ?? "");
    const docxLines = docxText.split(/\r?\n/);
    checkLevels("DOCX (LibreOffice text)", expected, (items) =>
      levelsByIndent(items, (text) => {
        const line = docxLines.find((l) => l.trimEnd().endsWith(text));
        return line === undefined ? null : line.length - line.trimStart().length;
      }),
    );
    checkTableLines("DOCX (LibreOffice text)", expected, docxText, false);
    const docxBoxes = pdfWords(`${base(expected.files.docx)}.pdf`);
    const height = (w) => docxBoxes.find((b) => b.text === w)?.h ?? 0;
    const body = height(expected.headings.body);
    check(
      "DOCX (LibreOffice PDF): headings print larger than the body, level by level",
      body > 0 && height(expected.headings.h1) > body * 1.5 && height(expected.headings.h2) > body * 1.25 && height(expected.headings.h3) > body * 1.1,
      `heights: h1 ${height(expected.headings.h1)}, h2 ${height(expected.headings.h2)}, h3 ${height(expected.headings.h3)}, body ${body}`,
    );
    const breakWord = words(expected.afterPageBreak)[0];
    check("DOCX (LibreOffice PDF): the page break starts a new page", (docxBoxes.find((b) => b.text === breakWord)?.page ?? 0) > 1);

    // PDF, as poppler reads it.
    const pdfText = run("pdftotext", [file(expected.files.pdf), "-"]);
    check("PDF (pdftotext): every word, in order", missingInOrder(want, pdfText) === null, missingInOrder(want, pdfText) ?? "");
    checkLevels("PDF (pdftotext boxes)", expected, (items) => levelsByIndent(items, pdfIndent(pdfWords(file(expected.files.pdf)))));
    checkTableLines("PDF (pdftotext -layout)", expected, run("pdftotext", ["-layout", file(expected.files.pdf), "-"]), true);
    check("PDF (pdftotext): the page break starts a new page", (pdfWords(file(expected.files.pdf)).find((b) => b.text === breakWord)?.page ?? 0) > 1);
    const fonts = run("pdffonts", [file(expected.files.pdf)]);
    for (const family of expected.scripts) {
      check(`PDF (pdffonts): a ${family} font is embedded`, new RegExp(`\\+${family}[-A-Za-z]*\\s.*\\byes\\s+yes`).test(fonts), fonts);
    }

    // PPTX, as LibreOffice Impress prints it.
    const slidesPdf = `${base(expected.files.pptx)}.pdf`;
    const slidesText = run("pdftotext", [slidesPdf, "-"]);
    check("PPTX (LibreOffice PDF): every word, in order", missingInOrder(want, slidesText) === null, missingInOrder(want, slidesText) ?? "");
    checkLevels("PPTX (LibreOffice PDF boxes)", expected, (items) => levelsByIndent(items, pdfIndent(pdfWords(slidesPdf))));
    checkTableLines("PPTX (LibreOffice PDF -layout)", expected, run("pdftotext", ["-layout", slidesPdf, "-"]), true);

    // Markdown, as CommonMark readers read it.
    const md = file(expected.files.md);
    const cmark = run("cmark", [md]);
    check("Markdown (cmark): every word, in order", missingInOrder(want, htmlText(cmark)) === null, missingInOrder(want, htmlText(cmark)) ?? "");
    checkLevels("Markdown (cmark)", expected, (items) => {
      const levels = htmlListLevels(cmark);
      const found = items.map((item) => levels.find((l) => l.text === item.text));
      return found.every(Boolean) ? { levels: found.map((l) => l.level) } : { error: `items read: ${JSON.stringify(levels)}` };
    });
    check("Markdown (cmark): a line starting with a number and a full stop is no list", !/<ol start="1986"/.test(cmark));
    check("Markdown (cmark): the code keeps its language", cmark.includes(`<code class="language-${expected.codeLanguage}">`) && htmlText(cmark).includes(expected.code));
    const gfm = run("cmark-gfm", ["-e", "table", md]);
    const rows = [...gfm.matchAll(/<tr>([\s\S]*?)<\/tr>/g)].map((m) => [...m[1].matchAll(/<t[hd][^>]*>([\s\S]*?)<\/t[hd]>/g)].map((c) => htmlText(c[1]).trim()));
    check("Markdown (cmark-gfm): the table's cells in their rows", JSON.stringify(rows) === JSON.stringify(expected.table), JSON.stringify(rows));

    // The workbook: the page's CSV of each sheet, and LibreOffice Calc's CSV of each sheet of the XLSX.
    if (expected.grid) {
      for (const sheet of expected.sheets) {
        const csv = readCsv(fs.readFileSync(file(`sheet-${sheet}.csv`), "utf8"));
        const diff = sameGrid(csv, expected.grid[sheet]);
        check(`CSV of sheet ${sheet}: every value as the grid shows it`, diff === null, diff ?? "");
        const calc = path.join(converted, `workbook-${sheet}.csv`);
        const calcDiff = fs.existsSync(calc) ? sameGrid(readCsv(fs.readFileSync(calc, "utf8")), expected.grid[sheet]) : "LibreOffice wrote no CSV for it";
        check(`XLSX (LibreOffice Calc) sheet ${sheet}: every value as the grid shows it`, calcDiff === null, calcDiff ?? "");
      }
    }
  } finally {
    if (!given) fs.rmSync(dir, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failures.length} failed`);
  process.exit(failures.length === 0 ? 0 : 1);
}

main();
