// @vitest-environment jsdom
// After an edit the rows in view are drawn first and the drawn rows beyond
// the view after them: whichever way the edit and the scrolling go, no drawn
// row is left showing a value from before the edit.
import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";

import { testBridge } from "../../test/fakeBridge";
import { renderTablesPage, sizeGridView } from "../testPage";

const ROWS = 120;
// A holds the row's number, B the running total of A down the sheet.
const runningTotal = () => {
  const cells: Record<string, { raw: string }> = {};
  for (let r = 1; r <= ROWS; r++) {
    cells[`A${r}`] = { raw: String(r) };
    cells[`B${r}`] = { raw: r === 1 ? "=A1" : `=B${r - 1}+A${r}` };
  }
  return cells;
};

let restore: (() => void)[] = [];
beforeEach(() => {
  testBridge().reset();
  testBridge().on("get_projects", () => []);
  testBridge().on("update_spreadsheet_cmd", () => ({}));
  testBridge().on("get_spreadsheets", () => [
    { id: "w", title: "Totals", data: { title: "Totals", sheets: [{ id: "s", name: "Sheet 1", cells: runningTotal() }] } },
  ]);
  // 600 px of view: about twenty rows of 28 px in view, more drawn beyond it.
  restore = sizeGridView(1200, 600);
});
afterEach(() => restore.forEach((r) => r()));

const cellEl = (key: string) => document.querySelector(`[data-cell="${key}"]`);
const shown = (key: string) => cellEl(key)?.querySelector(".tg-cell__text")?.textContent;
/** Every drawn B cell beside the running total it should show, A1..An holding `a(r)`. */
const drawnTotals = (a: (r: number) => number) => {
  const rows = [...document.querySelectorAll('.tg-layer--body [data-cell^="B"]')].map((el) => Number(el.getAttribute("data-cell")!.slice(1)));
  let sum = 0;
  const want = new Map<number, string>();
  for (let r = 1; r <= ROWS; r++) want.set(r, String((sum += a(r))));
  return { shown: rows.map((r) => [r, shown(`B${r}`)]), want: rows.map((r) => [r, want.get(r)]) };
};

function edit(key: string, text: string) {
  fireEvent.click(cellEl(key)!);
  const editor = screen.getByLabelText("Cell editor") as HTMLInputElement;
  fireEvent.change(editor, { target: { value: text } });
  fireEvent.keyDown(editor, { key: "Enter" });
}

describe("drawn rows after an edit", () => {
  it.each<[string, number[]]>([
    ["at the top", []],
    ["scrolled down first", [28 * 30]],
    ["scrolled down and back", [28 * 50, 28 * 4]],
  ])("an edit read by every row below it: all drawn rows, in view and beyond, show the new totals (%s)", async (_, scrolls) => {
    renderTablesPage("/tables?sheet=w");
    // The drawn span grows past the view once the page is idle.
    await waitFor(() => expect(shown("B40")).toBe(String((40 * 41) / 2)));
    const scroller = document.querySelector(".tg-scroll") as HTMLElement;
    let top = 0;
    Object.defineProperty(scroller, "scrollTop", { configurable: true, get: () => top, set: (v: number) => void (top = v) });
    for (const to of scrolls) {
      act(() => {
        top = to;
        scroller.dispatchEvent(new Event("scroll"));
      });
    }
    const first = Math.floor(top / 28) + 2;
    await waitFor(() => expect(cellEl(`A${first}`)).not.toBeNull());

    edit(`A${first}`, "1000");
    const once = (r: number) => (r === first ? 1000 : r);
    await waitFor(() => {
      const { shown, want } = drawnTotals(once);
      expect(shown.length).toBeGreaterThan(30);
      expect(shown).toEqual(want);
    });
    // A second edit right after the first, before anything else happens.
    edit(`A${first + 1}`, "-5");
    edit(`A${first + 2}`, "7");
    const thrice = (r: number) => (r === first ? 1000 : r === first + 1 ? -5 : r === first + 2 ? 7 : r);
    await waitFor(() => {
      const { shown, want } = drawnTotals(thrice);
      expect(shown).toEqual(want);
    });
    // The rows drawn once the view moves on show the same.
    act(() => {
      top += 28 * 25;
      scroller.dispatchEvent(new Event("scroll"));
    });
    await waitFor(() => expect(cellEl(`B${Math.floor(top / 28) + 10}`)).not.toBeNull());
    expect(drawnTotals(thrice).shown).toEqual(drawnTotals(thrice).want);
  });
});
