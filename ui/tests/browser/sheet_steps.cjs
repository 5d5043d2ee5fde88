// Steps on the Tables grid that several journeys take.
const WAIT = { timeout: 20000 };

const cell = (page, key) => page.locator(`[data-cell="${key}"]`);

/** Types a cell's text through its editor (a click opens it) and commits with Enter. */
async function typeCell(page, key, text) {
  await cell(page, key).click();
  const editor = page.getByLabel("Cell editor");
  await editor.waitFor(WAIT);
  await editor.fill(text);
  await editor.press("Enter");
  await editor.waitFor({ state: "detached" });
}

/** Selects a cell without leaving its editor open (a click opens it; Escape closes it). */
async function selectCell(page, key) {
  await cell(page, key).click();
  await page.getByLabel("Cell editor").press("Escape");
}

/** A spreadsheet record's workbook, whether stored as JSON text or as a value. */
const dataOf = (record) => (typeof record.data === "string" ? JSON.parse(record.data) : record.data);

module.exports = { cell, typeCell, selectCell, dataOf };
