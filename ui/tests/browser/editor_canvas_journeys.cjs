// Canvas blocks in the document editor, in Debian's Chromium against the
// real `lumra-ai --headless`: a stored canvas draws its elements on a
// surface scaled to the block; a drag and a resize are divided by that
// scale and stored; a text is edited in place and formatted; after a
// reload the block shows what was stored.
"use strict";
const assert = require("node:assert/strict");

const { assertAccessibleBothThemes } = require("./access_audit.cjs");
const { para, docOf, storedPayload, actualSize, runEditorJourney } = require("./editor_documents.cjs");
const { check, value } = require("./harness.cjs");

const WAIT = { timeout: 20000 };

const element = (fields) => ({ rotation: 0, opacity: 1, zIndex: 1, ...fields });
const CANVAS = {
  width: 816,
  height: 1056,
  backgroundColor: "#fef3c7",
  elements: [
    element({ id: "rect-1", type: "rect", x: 80, y: 80, width: 200, height: 120, fill: "#ff7a1a", cornerRadius: 12, zIndex: 2 }),
    element({ id: "circle-1", type: "circle", x: 420, y: 120, width: 200, height: 200, fill: "#3b82f6" }),
    element({ id: "text-1", type: "text", x: 80, y: 420, width: 600, height: 80, text: "Summer fair", fontSize: 48, fontWeight: "700", color: "#1a1a1a" }),
    element({ id: "line-1", type: "line", x: 80, y: 540, width: 600, height: 4, stroke: "#1a1a1a", strokeWidth: 3 }),
    element({ id: "badge-1", type: "badge", x: 500, y: 700, width: 120, height: 60, label: "kept" }),
  ],
};

const storedCanvas = async (page, id, what, test) => JSON.parse((await storedPayload(page, id, "canvas-block", what, (p) => typeof p.content === "string" && test(JSON.parse(p.content)))).content);
const byId = (canvas, id) => canvas.elements.find((e) => e.id === id);

runEditorJourney(async (page, app) => {

  await check("a stored canvas is drawn scaled; a drag, a resize and a text edit are stored and drawn again after a reload", async () => {
    const content = docOf(para("A flyer for the fair."), { type: "canvas-block", version: 1, payload: { content: JSON.stringify(CANVAS), preset: "flyer" } }, para("After the flyer."));
    const id = (await value(page, "create_document", { title: "Flyer", docType: "document", content })).id;
    await page.goto(`${app.url}editor/${encodeURIComponent(id)}`);
    const stage = page.locator(".canvas-stage");
    await stage.waitFor(WAIT);
    await actualSize(page);
    // The canvas is taller than a page's text area: the page flow gives it a
    // page of its own after the opening paragraph. Measure once it is there.
    await page.waitForFunction(() => {
      const pages = [...document.querySelectorAll(".editor-page")];
      const holder = document.querySelector("[data-canvas-block=true]")?.closest(".editor-page");
      return pages.length >= 2 && holder === pages[1];
    }, null, WAIT);
    assert.equal(await page.locator("[data-canvas-block=true] .canvas-el").count(), 5);
    assert.equal(await page.locator(".canvas-block__status span").innerText(), "816 × 1056 · 5 elements");
    const stageBox = await stage.boundingBox();
    const scale = stageBox.width / 816;
    assert.ok(scale > 0.3 && scale < 1.2, `drawn at scale ${scale}`);
    assert.ok(Math.abs(stageBox.height - 1056 * scale) < 2, "the stage keeps the canvas's aspect ratio");
    const rectBox = await page.locator('[data-element-id="rect-1"]').boundingBox();
    assert.ok(Math.abs(rectBox.width - 200 * scale) < 1.5, `the rectangle is drawn ${rectBox.width} wide`);
    await page.locator('[data-element-id="rect-1"]').scrollIntoViewIfNeeded();
    await assertAccessibleBothThemes(page, "editor-canvas-stored");

    // A drag of 60 × 30 screen pixels moves the rectangle by that over the scale.
    // The canvas, taller than a page's text area, has meanwhile been moved on
    // to a page of its own: bring it back into view first.
    await page.locator('[data-element-id="rect-1"]').scrollIntoViewIfNeeded();
    let box = await page.locator('[data-element-id="rect-1"]').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 30, box.y + box.height / 2 + 15, { steps: 3 });
    await page.mouse.move(box.x + box.width / 2 + 60, box.y + box.height / 2 + 30, { steps: 3 });
    await page.mouse.up();
    let canvas = await storedCanvas(page, id, "the moved rectangle", (c) => byId(c, "rect-1").x > 100);
    let rect = byId(canvas, "rect-1");
    assert.ok(Math.abs(rect.x - (80 + 60 / scale)) < 1 && Math.abs(rect.y - (80 + 30 / scale)) < 1, `moved to ${rect.x}, ${rect.y}`);
    assert.equal(rect.zIndex, 3, "raised over the others");
    assert.deepEqual(byId(canvas, "badge-1"), CANVAS.elements[4], "an element of another kind is kept as stored");
    await assertAccessibleBothThemes(page, "editor-canvas-selected");

    // The "se" handle dragged 40 × 40 screen pixels grows the box by that over the scale.
    const handle = await page.locator('[data-element-id="rect-1"] [data-handle="se"]').boundingBox();
    await page.mouse.move(handle.x + handle.width / 2, handle.y + handle.height / 2);
    await page.mouse.down();
    await page.mouse.move(handle.x + handle.width / 2 + 40, handle.y + handle.height / 2 + 40, { steps: 4 });
    await page.mouse.up();
    canvas = await storedCanvas(page, id, "the resized rectangle", (c) => byId(c, "rect-1").width > 201);
    rect = byId(canvas, "rect-1");
    assert.ok(Math.abs(rect.width - (200 + 40 / scale)) < 1 && Math.abs(rect.height - (120 + 40 / scale)) < 1, `resized to ${rect.width} × ${rect.height}`);

    // The text is edited in place; Backspace there edits the text, not the canvas.
    await page.locator('[data-element-id="text-1"]').dblclick();
    const area = page.getByRole("textbox", { name: "Text" });
    await area.waitFor(WAIT);
    await area.fill("Summer fair!!");
    await page.keyboard.press("Backspace");
    await stage.click({ position: { x: 5, y: stageBox.height - 5 } });
    canvas = await storedCanvas(page, id, "the edited text", (c) => byId(c, "text-1").text === "Summer fair!");
    assert.equal(canvas.elements.length, 5);

    await page.locator('[data-element-id="text-1"]').click();
    await page.getByRole("toolbar", { name: "Text format" }).waitFor(WAIT);
    await page.getByTitle("Align center").click();
    await storedCanvas(page, id, "the centred text", (c) => byId(c, "text-1").textAlign === "center");
    await page.getByTitle("Text color").click();
    await assertAccessibleBothThemes(page, "editor-canvas-text");
    await page.getByRole("menuitem", { name: "Red" }).click();
    await storedCanvas(page, id, "the red text", (c) => byId(c, "text-1").color === "#ef4444");

    // Delete outside any field removes the selected element.
    await page.locator('[data-element-id="circle-1"]').click();
    await page.keyboard.press("Delete");
    canvas = await storedCanvas(page, id, "the circle removed", (c) => !byId(c, "circle-1"));
    assert.equal(canvas.elements.length, 4);

    await page.reload();
    await stage.waitFor(WAIT);
    await actualSize(page);
    assert.equal(await page.locator(".canvas-block__status span").innerText(), "816 × 1056 · 4 elements");
    assert.equal(await page.locator('[data-element-id="text-1"]').innerText(), "Summer fair!");
    const again = await page.locator('[data-element-id="rect-1"]').evaluate((el) => ({ left: parseFloat(el.style.left), width: parseFloat(el.style.width) }));
    assert.ok(Math.abs(again.left - rect.x) < 0.01 && Math.abs(again.width - rect.width) < 0.01, "drawn where it was stored");
    await assertAccessibleBothThemes(page, "editor-canvas-reloaded");
  });
});
