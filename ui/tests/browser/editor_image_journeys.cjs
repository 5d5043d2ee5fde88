// Pictures in the document editor, in Debian's Chromium against the real
// `lumra-ai --headless`: a chosen file is saved to the image folder and
// only its id and path are stored; the picture is drawn from the file after
// a reload; the toolbar's layouts, a resize and the caption are stored; the
// block is removed from its toolbar and from the keyboard.
"use strict";
const assert = require("node:assert/strict");

const { solidPng } = require("./png_fixture.cjs");
const { assertAccessibleBothThemes } = require("./access_audit.cjs");
const { para, docOf, storedChildren, storedPayload, openDocument, actualSize, runEditorJourney } = require("./editor_documents.cjs");
const { check, value, until } = require("./harness.cjs");

const WAIT = { timeout: 20000 };

// A small opaque PNG made here: 24 × 16 amber pixels.
const amberPng = (width = 24, height = 16) => solidPng(width, height, [0xe7, 0xac, 0x1e]);

// The first stored image block's payload once `test` holds for it.
const storedImage = (page, id, what, test) => storedPayload(page, id, "image-block", what, test);

// The theme is painted on the root directly (the editor page has no
// sidebar); each view is screenshot and checked with axe-core.
const shotBothThemes = assertAccessibleBothThemes;

runEditorJourney(async (page, app) => {

  await check("a chosen picture is saved, drawn from its file after a reload, laid out, captioned and removed", async () => {
    const id = await openDocument(page, app, "Pictures", docOf(para("Before the picture."), { type: "image-block", version: 1, payload: {} }, para("After the picture.")));
    const empty = page.getByRole("button", { name: "Click to add an image" });
    await empty.waitFor(WAIT);
    await shotBothThemes(page, "editor-image-empty");
    const [chooser] = await Promise.all([page.waitForEvent("filechooser", WAIT), empty.click()]);
    await chooser.setFiles({ name: "amber.png", mimeType: "image/png", buffer: amberPng() });
    const saved = await storedImage(page, id, "the saved picture's reference", (p) => typeof p.path === "string" && p.path !== "");
    assert.match(saved.src, /^img_[0-9a-f-]{36}$/, "src is the saved id");
    assert.equal(saved.alt, "amber.png");
    assert.ok(saved.path.endsWith(`${saved.src}.png`), saved.path);
    assert.ok(!JSON.stringify(saved).includes("base64"), "no inline bytes are stored");

    await page.reload();
    const img = page.locator(".image-block img.image-block__img");
    await img.waitFor(WAIT);
    await actualSize(page);
    const drawn = await until("the picture drawn from its file", () =>
      img.evaluate((el) => (el.complete && el.naturalWidth > 0 ? { src: el.getAttribute("src"), natural: [el.naturalWidth, el.naturalHeight], width: el.getBoundingClientRect().width } : null)),
    );
    assert.match(drawn.src, /^blob:/);
    assert.deepEqual(drawn.natural, [24, 16]);
    assert.ok(Math.abs(drawn.width - 320) < 1.5, `drawn 320 px wide, not ${drawn.width}`);
    assert.equal(await page.locator(".image-block").getAttribute("data-layout"), "free");

    const block = page.locator(".image-block");
      // The toolbar shows while the pointer is over the block, which moves with each layout.
    const layoutButton = async (title) => {
      await block.hover();
      return page.getByRole("button", { name: `Image layout: ${title}` });
    };
    await block.hover();
    await (await layoutButton("Inline")).click();
    let p = await storedImage(page, id, "layout inline", (q) => q.layout === "inline");
    assert.equal(p.width, 320);
    assert.deepEqual(p.freePosition, { x: 60, y: 60 }, "the free position is kept");
    await shotBothThemes(page, "editor-image-inline");

    // The right handle dragged 100 px right widens the picture by 100 px.
    const handle = page.locator(".image-block__handle--right");
    const box = await handle.boundingBox();
    await page.mouse.move(box.x + 3, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + 53, box.y + box.height / 2, { steps: 4 });
    await page.mouse.move(box.x + 103, box.y + box.height / 2, { steps: 4 });
    await page.mouse.up();
    p = await storedImage(page, id, "the wider picture", (q) => q.width === 420);
    assert.equal(p.layout, "inline");

    await block.hover();
    await (await layoutButton("Full width")).click();
    p = await storedImage(page, id, "layout full-width", (q) => q.layout === "full-width");
    assert.equal(p.width, null);
    await (await layoutButton("Wrap left")).click();
    p = await storedImage(page, id, "layout wrap-left", (q) => q.layout === "wrap-left");
    assert.equal(p.width, null);
    await (await layoutButton("Free position")).click();
    p = await storedImage(page, id, "layout free", (q) => q.layout === "free");
    assert.deepEqual(p.freePosition, { x: 60, y: 60 });
    await (await layoutButton("Wrap right")).click();
    await storedImage(page, id, "layout wrap-right", (q) => q.layout === "wrap-right");

    await page.getByPlaceholder("Add a caption…").click();
    await page.keyboard.type("Amber at dawn");
    await page.keyboard.press("Backspace");
    p = await storedImage(page, id, "the caption", (q) => q.caption === "Amber at daw");
    assert.equal((await storedChildren(page, id)).filter((c) => c.type === "image-block").length, 1, "Backspace in the caption keeps the block");
    await block.hover();
    await shotBothThemes(page, "editor-image-toolbar");

    await page.getByRole("button", { name: "Remove" }).click();
    await until("the block removed", async () => !(await storedChildren(page, id)).some((c) => c.type === "image-block"));
    const left = (await storedChildren(page, id)).map((c) => c.type);
    assert.deepEqual(left, ["paragraph", "paragraph"]);
    assert.equal(await page.locator(".image-block").count(), 0);
  });

  await check("a picture selected with a press is deselected by Escape and removed by Backspace; the text around it stays", async () => {
    const inline = `data:image/png;base64,${amberPng(8, 8).toString("base64")}`;
    const id = await openDocument(page, app, "Keys", docOf(para("Text stays."), { type: "image-block", version: 1, payload: { src: inline, alt: "dot", layout: "inline", width: 200 } }, para("")));
    const picture = page.locator(".image-block__picture");
    await picture.waitFor(WAIT);
    await page.locator(".lumrae-editor-content p", { hasText: "Text stays." }).click();
    await picture.click();
    assert.equal(await page.locator(".image-block").getAttribute("data-selected"), "true");
    await page.keyboard.press("Escape");
    assert.equal(await page.locator(".image-block").getAttribute("data-selected"), null, "Escape deselects it");
    await picture.click();
    await page.keyboard.press("Backspace");
    await until("the block removed", async () => !(await storedChildren(page, id)).some((c) => c.type === "image-block"));
    assert.equal((await storedChildren(page, id))[0].children[0].text, "Text stays.", "Backspace did not reach the text");
  });
});
