// The documents the exports are read back from by outside readers
// (LibreOffice, poppler, cmark): a document holding every kind of content
// whose words must survive each format, and a workbook whose sheets refer to
// one another. What a reader must find is stated beside them.
import { htmlToEditorJson } from "../../convert/importHtml";
import { computeValues, type Sheet, type Workbook } from "../../../sheets";

// A 48 × 24 PNG: a picture every writer can embed.
const PICTURE =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAADAAAAAYCAIAAAAzn+mLAAAAMUlEQVR4nO3OQQ0AMAgEMJQgDMWTNRccjyYV0Op5p1R8ICQkJJQeCAkJCaUHQkJCyz7N/qBMDbXfUwAAAABJRU5ErkJggg==";

const CHART = { type: "bar", title: "Units by region", xKey: "name", yKey: "value", data: [{ name: "North", value: 12 }, { name: "South", value: 7 }] };

/** Items of the two nested lists, with the depth each stands at. */
export const LIST_ITEMS: ReadonlyArray<{ text: string; level: number }> = [
  { text: "Alpha bullet", level: 0 },
  { text: "Beta bullet", level: 0 },
  { text: "Gamma bullet", level: 1 },
  { text: "Delta bullet", level: 2 },
  { text: "Epsilon bullet", level: 2 },
  { text: "Zeta bullet", level: 1 },
  { text: "Eta bullet", level: 0 },
  { text: "First number", level: 0 },
  { text: "Second number", level: 1 },
  { text: "Third number", level: 2 },
  { text: "Fourth number", level: 2 },
  { text: "Fifth number", level: 1 },
  { text: "Sixth number", level: 0 },
];

/** The table's rows, header first: each row's cells on one line of a reader's text, in this order. */
export const TABLE_ROWS: readonly string[][] = [
  ["Region", "Units", "Price", "Total"],
  ["North", "12", "4.50", "54.00"],
  ["South", "7", "3.25", "22.75"],
  ["East", "30", "1.10", "33.00"],
  ["West", "9", "8.00", "72.00"],
];

export const CODE = "def total(units, price):\n    return units * price";
export const EQUATION = "E = mc^2";

const list = (tag: "ul" | "ol", items: ReadonlyArray<{ text: string; level: number }>): string => {
  // Items by depth into nested lists: each deeper item goes inside the item before it.
  let html = "";
  let depth = -1;
  for (const item of items) {
    if (item.level > depth) html += `<${tag}>`.repeat(item.level - depth);
    else {
      html += "</li>";
      for (; depth > item.level; depth--) html += `</${tag}></li>`;
    }
    html += `<li>${item.text}`;
    depth = item.level;
  }
  html += "</li>";
  for (; depth > 0; depth--) html += `</${tag}></li>`;
  return html + `</${tag}>`;
};

/** The document as HTML, the way the agent's tools store one. */
export const FIXTURE_HTML = [
  "<h1>Quarterly Field Report</h1>",
  "<p>Every mark: <strong>bold words</strong>, <em>italic words</em>, <u>underlined words</u>, <s>struck words</s>, <code>inline code</code>, " +
    'water is H<sub>2</sub>O, area is x<sup>2</sup>, and a <a href="https://example.org/report">linked phrase</a> here.</p>',
  "<h2>Lists nested three deep</h2>",
  list("ul", LIST_ITEMS.slice(0, 7)),
  list("ol", LIST_ITEMS.slice(7)),
  "<h3>A quoted passage</h3>",
  "<blockquote>A quoted sentence, with <em>emphasis</em> inside.</blockquote>",
  "<p>1986. A year that starts its line.</p>",
  "<table>" +
    TABLE_ROWS.map((row, r) => `<tr>${row.map((c) => (r === 0 ? `<th>${c}</th>` : `<td>${c}</td>`)).join("")}</tr>`).join("") +
    "</table>",
  `<figure data-type="image-block"><img src="${PICTURE}" alt=""><figcaption>Figure one shows the harbour at dawn</figcaption></figure>`,
  `<pre><code class="language-python">${CODE}</code></pre>`,
  '<hr data-lumra-page-break="true">',
  "<h2>Charts and equations</h2>",
  `<div data-type="chart-block" data-chart-config="${JSON.stringify(CHART).replace(/"/g, "&quot;")}"></div>`,
  "<p>EQUATION</p>",
  "<h2>Text in many scripts</h2>",
  "<p>Latin: the quick brown fox jumps.</p>",
  "<p>CJK: 中文字符 日本語のかな 한국어 문장</p>",
  "<p>Hebrew: שלום עולם ומלואו</p>",
  // Words without the lam-alef ligature, which readers give back with its two letters swapped.
  "<p>Arabic: مرحبا بكم في هذا المستند</p>",
  "<p>Emoji: 😀 🎉 👍</p>",
  // A right-to-left paragraph of several lines, on a page of its own (a PDF reader takes a page of
  // mostly right-to-left text as such, and would order the Latin lines beside it by it).
  '<hr data-lumra-page-break="true">',
  "<p>זוהי פסקה ארוכה בעברית שנכתבה כדי לבדוק שכל שורה מתחילה במילים הנכונות, כך שהקורא יקרא את הפסקה מן ההתחלה ועד הסוף בסדר הנכון, " +
    "גם כאשר היא נמשכת על פני כמה שורות בעמוד, והמילים האחרונות שלה מופיעות רק בשורה האחרונה שלה ולא בראשונה.</p>",
].join("");

/** The document as the editor stores it: the HTML read in, an equation block in place of its marker. */
export function fixtureEditorJson(): string {
  const json = htmlToEditorJson(FIXTURE_HTML);
  const math = { type: "math-block", version: 1, payload: { mode: "block", expression: EQUATION } };
  return json.replace(/\{"type":"paragraph"[^{}]*"children":\[\{"type":"text"[^{}]*"text":"EQUATION"[^{}]*\}\]\}/, JSON.stringify(math));
}

const sheet = (id: string, name: string, cells: Record<string, string>): Sheet => ({
  id,
  name,
  cells: Object.fromEntries(Object.entries(cells).map(([k, raw]) => [k, { raw }])),
  columnNames: {},
  rowNames: {},
});

/** Three sheets referring to one another, by name and across sheets of both orders. */
export const FIXTURE_WORKBOOK: Workbook = {
  id: "readback",
  title: "Regional sales",
  createdAt: "2026-01-01T00:00:00.000Z",
  updatedAt: "2026-01-01T00:00:00.000Z",
  scope_id: null,
  activeSheetId: "summary",
  sheets: [
    sheet("rates", "Rates", { A1: "Currency", B1: "Rate", A2: "EUR", B2: "1.5", A3: "GBP", B3: "=Rates!B2*1.2" }),
    sheet("sales", "Sales", {
      A1: "Region",
      B1: "Units",
      C1: "Price",
      D1: "Total",
      A2: "North",
      B2: "12",
      C2: "4.5",
      D2: "=B2*C2",
      A3: "South",
      B3: "7",
      C3: "3.25",
      D3: "=B3*C3",
      F6: "=SUM(D2:D3)+Summary!B3",
    }),
    sheet("summary", "Summary", {
      A1: "Measure",
      B1: "Value",
      A2: "Doubled rate",
      B2: "=Rates!B2*2",
      A3: "Fixed",
      B3: "10.5",
      A4: "Sales total",
      B4: "=Sales!F6",
      A5: "Rate in pounds",
      B5: "=Rates!B3",
    }),
  ],
};

/** Each sheet's values as the grid shows them: rows of the used rectangle from A1. */
export function gridValues(wb: Workbook): Record<string, string[][]> {
  const out: Record<string, string[][]> = {};
  for (const s of wb.sheets) {
    const values = computeValues(s.cells, wb.sheets);
    const rows: string[][] = [];
    for (const [key, value] of Object.entries(values)) {
      const m = /^([A-Z]+)(\d+)$/.exec(key);
      if (!m || value === "") continue;
      const col = [...m[1]].reduce((n, ch) => n * 26 + ch.charCodeAt(0) - 64, 0) - 1;
      const row = Number(m[2]) - 1;
      while (rows.length <= row) rows.push([]);
      while (rows[row].length <= col) rows[row].push("");
      rows[row][col] = value;
    }
    out[s.name] = rows;
  }
  return out;
}
