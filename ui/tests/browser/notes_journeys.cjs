// The Notes page walked as a user would, in Debian's Chromium against the
// real `lumra-ai --headless` on a fresh data folder, with the stand-in model
// server as `llama-server` for the upload (inside a private network: the
// model ports are fixed). Screenshots go to LUMRA_SCREENSHOT_DIR when set.
//   LUMRA_STANDIN     the stand-in model server
//   LUMRA_BLOCKRELAY  the relay
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");

const { startApp, stopAppGently, launchBrowser, openTab, invoke, results, setDiagnose, check, shot, setTheme, runJourneys, scriptedModelFolder, value, until, waitForModel, shotBoth, standInModelEnv } = require("./harness.cjs");
const { assertAccessibleBothThemes } = require("./access_audit.cjs");

const WAIT = { timeout: 20000 };

const editorBox = (page) => page.locator(".notes-editor__content");
const cards = (page) => page.locator(".notes-card");
const cardTexts = (page) => page.locator(".notes-card").allTextContents();
const backToNotes = (page) => page.getByRole("button", { name: "Back to notes" }).click();

// The HTTP bridge's calls by command name, with their arguments.
function recordCalls(page) {
  const calls = [];
  page.on("request", (req) => {
    const m = /\/ipc\/([a-z_]+)$/.exec(new URL(req.url()).pathname);
    if (m) calls.push({ cmd: m[1], args: JSON.parse(req.postData() || "{}") });
  });
  return {
    of: (cmd) => calls.filter((c) => c.cmd === cmd),
    clear: () => (calls.length = 0),
  };
}

async function openNoteCard(page, text) {
  await cards(page).filter({ hasText: text }).first().click();
  await page.locator(".docs-save-indicator", { hasText: "Saved" }).waitFor(WAIT);
}

runJourneys(async () => {
  if (!process.env.LUMRA_TEST_PRIVATE_NET) {
    console.log("ok - notes journeys # SKIP needs a private network namespace (unshare)");
    results.skipped++;
    return;
  }
  const { work, scriptPath, paths } = scriptedModelFolder(
    "lumra-notes-journeys-",
    [{ when: { contains: "QJUPLOADNOTE" }, text: "Key points\n- the harbour & the bridges\n- <b>not markup</b>" }],
    { "field_notes-day2.txt": "QJUPLOADNOTE Harbour walk, day two.\nThe river runs past two bridges.\n" },
  );
  const upload = paths["field_notes-day2.txt"];

  const app = await startApp(standInModelEnv(scriptPath));
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  try {
    const page = await openTab(context, app, "notes");
    const calls = recordCalls(page);
    setDiagnose(async () =>
      page.evaluate(() => `${location.pathname}\n${document.querySelector(".notes-page")?.innerText.slice(0, 1500) ?? "(no notes page)"}`),
    );
    await page.getByText("No notes yet").waitFor(WAIT);
    await shotBoth(page, "notes-empty");

    const far = "Harbour ".repeat(20) + "zephyrine at the far end.";
    await check("a new note is typed, autosaved once per pause, and found by a word past the 120th character", async () => {
      await page.getByRole("button", { name: "New Note" }).first().click();
      await editorBox(page).waitFor(WAIT);
      await page.waitForFunction(() => document.querySelector(".notes-editor__content")?.getAttribute("contenteditable") === "true");
      calls.clear();
      await editorBox(page).pressSequentially(far, { delay: 2 });
      await page.locator(".docs-save-indicator", { hasText: "Saved" }).waitFor(WAIT);
      await page.waitForTimeout(1400);
      const writes = calls.of("update_note");
      assert.equal(writes.length, 1, JSON.stringify(writes.map((w) => w.args)));
      assert.equal(writes[0].args.content, `<p>${far}</p>`);
      await page.getByLabel("Note title").fill("Harbour walk");
      await page.getByLabel("Note title").press("Tab");
      await backToNotes(page);
      await cards(page).first().waitFor(WAIT);
      await page.getByLabel("Search notes").fill("zephyrine");
      await cards(page).filter({ hasText: "Harbour walk" }).waitFor(WAIT);
      assert.equal(await cards(page).count(), 1);
      await page.getByLabel("Search notes").fill("no such word anywhere");
      await page.getByText("No notes yet").waitFor(WAIT);
      await page.getByLabel("Search notes").fill("");
      const stored = await value(page, "get_notes", { limit: 10 });
      assert.equal(stored[0].title, "Harbour walk");
    });

    await check("a note pinned with toggle_note_pin lists first, and after a reload everything is there", async () => {
      const second = await value(page, "create_note", { title: "Second thoughts", content: "<p>later note</p>" });
      await page.waitForTimeout(50);
      const third = await value(page, "create_note", { title: "Third note", content: "plain\ntext & 3 < 4" });
      assert.equal(await value(page, "toggle_note_pin", { id: second.id }), true);
      await page.reload();
      await cards(page).nth(2).waitFor(WAIT);
      const texts = await cardTexts(page);
      assert.match(texts[0], /Second thoughts/);
      assert.ok(texts.some((t) => t.includes("Harbour walk")));
      assert.ok(texts.some((t) => t.includes("plain text & 3 < 4")), texts.join("|"));
      void third;
      await shotBoth(page, "notes-library");
    });

    await check("a plain-text note opens as escaped paragraphs", async () => {
      await openNoteCard(page, "Third note");
      const html = await editorBox(page).innerHTML();
      assert.match(html, /<p>plain<\/p><p>text &amp; 3 &lt; 4<\/p>/);
      await shotBoth(page, "notes-editor");
      await backToNotes(page);
    });

    await check("headings and lists in a note look like a document's", async () => {
      await value(page, "create_note", { title: "Outline", content: "<h1>Plan</h1><p>Body text.</p><ul><li>one</li><li>two</li></ul><ol><li>first</li></ol>" });
      await page.reload();
      await openNoteCard(page, "Outline");
      const look = await page.evaluate(() => {
        const cs = (sel) => getComputedStyle(document.querySelector(`.notes-editor__content ${sel}`));
        return { h1: parseFloat(cs("h1").fontSize), weight: Number(cs("h1").fontWeight), body: parseFloat(cs("p").fontSize), ul: cs("ul").listStyleType, ol: cs("ol").listStyleType };
      });
      assert.ok(look.h1 >= look.body * 1.5 && look.weight >= 600, JSON.stringify(look));
      assert.deepEqual([look.ul, look.ol], ["disc", "decimal"]);
      await shotBoth(page, "notes-outline");
      await backToNotes(page);
    });

    await check("two windows on one note: the later save is refused and shown, the user's text kept, never lost", async () => {
      const shared = await value(page, "create_note", { title: "Shared", content: "<p>start</p>" });
      const otherContext = await browser.newContext({ viewport: { width: 1280, height: 860 } });
      try {
        const other = await openTab(otherContext, app, "notes");
        await page.reload();
        await openNoteCard(page, "Shared");
        await openNoteCard(other, "Shared");
        const typeAtEnd = async (p, text) => {
          await editorBox(p).click();
          await p.keyboard.press("Control+End");
          await p.keyboard.type(text);
        };
        await typeAtEnd(page, " one");
        await until("the first window's save", async () => (await value(page, "get_note", { id: shared.id })).content.includes("one"));
        await typeAtEnd(other, " two");
        const banner = other.getByRole("alert").filter({ hasText: "Changed elsewhere" });
        await banner.waitFor(WAIT);
        assert.equal(await other.locator(".docs-save-indicator").innerText(), "Not saved");
        assert.match(await editorBox(other).innerText(), /start two/);
        let stored = await value(page, "get_note", { id: shared.id });
        assert.ok(stored.content.includes("one") && !stored.content.includes("two"), stored.content);
        await assertAccessibleBothThemes(other, "notes-conflict");

        // Reload: the second window's text becomes a note of its own; the stored one shows.
        await banner.getByRole("button", { name: "Reload" }).click();
        await other.getByText("Your text was kept as the note “Shared (your copy)”.").waitFor(WAIT);
        assert.match(await editorBox(other).innerText(), /start one/);
        const copy = (await value(page, "get_notes", { limit: 50 })).find((n) => n.title === "Shared (your copy)");
        assert.ok(copy, "the copy is stored");
        assert.match((await value(page, "get_note", { id: copy.id })).content, /start two/);

        // Now the first window is the stale one; it keeps its text explicitly.
        await typeAtEnd(other, " three");
        await until("the second window's save", async () => (await value(page, "get_note", { id: shared.id })).content.includes("three"));
        await typeAtEnd(page, " four");
        const first = page.getByRole("alert").filter({ hasText: "Changed elsewhere" });
        await first.waitFor(WAIT);
        await first.getByRole("button", { name: "Keep mine" }).click();
        await page.getByText("Your text was saved over the other version.").waitFor(WAIT);
        stored = await value(page, "get_note", { id: shared.id });
        assert.ok(stored.content.includes("one four") && !stored.content.includes("three"), stored.content);
        await backToNotes(page);
      } finally {
        await otherContext.close();
      }
    });

    await check("the bottom-bar menu assigns the open note to a project", async () => {
      const project = await value(page, "create_project", { name: "Thesis", description: "", domain: "" });
      await page.reload();
      await openNoteCard(page, "Harbour walk");
      await page.locator(".notes-editor__assign").click();
      await page.getByRole("menuitemradio", { name: "Thesis" }).click();
      await page.locator(".notes-editor__assign", { hasText: "Thesis" }).waitFor(WAIT);
      for (let i = 0; i < 50; i++) {
        const notes = await value(page, "get_notes", { limit: 10 });
        if (notes.find((n) => n.title === "Harbour walk")?.scope_id === project.id) break;
        await page.waitForTimeout(100);
        if (i === 49) assert.fail("the assignment never reached the store");
      }
      await backToNotes(page);
      await cards(page).filter({ hasText: "Thesis" }).waitFor(WAIT);
    });

    await check("a 5,000-character note opened and closed at once keeps its text", async () => {
      const long = "<p>" + "Long note body with many words. ".repeat(156) + "END</p>";
      assert.ok(long.length > 5000);
      const note = await value(page, "create_note", { title: "Long one", content: long });
      await page.reload();
      await cards(page).filter({ hasText: "Long one" }).click();
      await backToNotes(page);
      await page.waitForTimeout(500);
      const stored = await value(page, "get_note", { id: note.id });
      assert.equal(stored.content, long);
    });

    await check("while get_note is held back the editor takes no typing and no update_note goes out", async () => {
      let release;
      const held = new Promise((r) => (release = r));
      await page.route("**/ipc/get_note", async (route) => {
        await held;
        await route.continue().catch(() => {});
      });
      calls.clear();
      await cards(page).filter({ hasText: "Second thoughts" }).click();
      await editorBox(page).waitFor(WAIT);
      assert.equal(await editorBox(page).getAttribute("contenteditable"), "false");
      await editorBox(page).click({ force: true });
      await page.keyboard.type("SHOULD NOT LAND");
      await page.waitForTimeout(1300);
      await backToNotes(page);
      await page.waitForTimeout(300);
      assert.deepEqual(calls.of("update_note"), []);
      release();
      const stored = (await value(page, "get_notes", { limit: 10 })).find((n) => n.title === "Second thoughts");
      assert.equal(stored.preview, "<p>later note</p>");
    });

    await check("a failed autosave shows Not saved, and the next change writes the note again", async () => {
      let failures = 1;
      await page.route("**/ipc/update_note", async (route) => {
        if (failures-- > 0) {
          await route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify({ ok: false, error: "disk full" }) });
        } else {
          await route.continue().catch(() => {});
        }
      });
      await openNoteCard(page, "Third note");
      await editorBox(page).click();
      await page.keyboard.press("End");
      await page.keyboard.type(" first");
      await page.locator(".docs-save-indicator", { hasText: "Not saved" }).waitFor(WAIT);
      await page.keyboard.type(" second");
      await page.locator(".docs-save-indicator", { hasText: /^Saved$/ }).waitFor(WAIT);
      await page.unroute("**/ipc/update_note");
      const stored = await value(page, "get_notes", { limit: 10 });
      assert.match(stored.find((n) => n.title === "Third note").preview, /first second/);
      await backToNotes(page);
    });

    await check("a delete the store refuses puts the note back and says so", async () => {
      await page.route("**/ipc/delete_note", (route) =>
        route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify({ ok: false, error: "database is locked" }) }),
      );
      const card = cards(page).filter({ hasText: "Long one" });
      await card.hover();
      await card.getByRole("button", { name: "Delete note" }).click();
      await page.getByRole("button", { name: "Delete", exact: true }).click();
      await page.getByText("Failed to delete note").waitFor(WAIT);
      await cards(page).filter({ hasText: "Long one" }).waitFor(WAIT);
      await page.unroute("**/ipc/delete_note");
    });

    await check("a refused title save and a refused assignment are undone, with a toast", async () => {
      const refuse = (route) =>
        route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify({ ok: false, error: "database is locked" }) });
      await openNoteCard(page, "Second thoughts");
      await page.route("**/ipc/update_note", (route) => (JSON.parse(route.request().postData()).title ? refuse(route) : route.continue()));
      await page.getByLabel("Note title").fill("Renamed thoughts");
      await page.getByLabel("Note title").press("Tab");
      await page.getByText("Title save failed").waitFor(WAIT);
      await page.waitForFunction(() => document.querySelector('input[aria-label="Note title"]').value === "Second thoughts");
      await page.unroute("**/ipc/update_note");
      await page.route("**/ipc/assign_note", refuse);
      await page.locator(".notes-editor__assign").click();
      await page.getByRole("menuitemradio", { name: "Thesis" }).click();
      await page.getByText("Failed to assign note").waitFor(WAIT);
      await page.locator(".notes-editor__assign", { hasText: "Unassigned" }).waitFor(WAIT);
      await page.unroute("**/ipc/assign_note");
      const stored = (await value(page, "get_notes", { limit: 10 })).find((n) => n.title === "Second thoughts");
      assert.equal(stored.scope_id, null);
      await backToNotes(page);
    });

    await check("a link in a note opens outside the page; a javascript: address never becomes a link", async () => {
      await value(page, "create_note", {
        title: "Links",
        content: '<p><a href="https://example.com/a">web link</a> and <a href="javascript:window.__ran=1">bad link</a></p>',
      });
      await page.reload();
      await openNoteCard(page, "Links");
      const html = await editorBox(page).innerHTML();
      assert.ok(!html.includes("javascript:"), html);
      assert.match(html, /href="https:\/\/example.com\/a"/);
      // No web here: the outside address is answered by the test.
      await context.route("https://example.com/**", (route) => route.fulfill({ status: 200, contentType: "text/html", body: "outside" }));
      const popup = context.waitForEvent("page", WAIT);
      await editorBox(page).getByText("web link").click();
      const opened = await popup;
      await opened.waitForLoadState();
      assert.equal(opened.url(), "https://example.com/a");
      await opened.close();
      assert.match(page.url(), /\/notes/);
      await editorBox(page).getByText("bad link").click();
      await page.waitForTimeout(200);
      assert.equal(await page.evaluate(() => window.__ran), undefined);
      assert.equal(context.pages().length, 1);
      await backToNotes(page);
    });

    await check("a note deleted after the confirmation leaves the page and the store", async () => {
      await cards(page).filter({ hasText: "Third note" }).hover();
      await cards(page).filter({ hasText: "Third note" }).getByRole("button", { name: "Delete note" }).click();
      await page.getByText('"Third note" will be permanently deleted. This cannot be undone.').waitFor(WAIT);
      await page.getByRole("button", { name: "Delete", exact: true }).click();
      await page.waitForFunction(() => ![...document.querySelectorAll(".notes-card")].some((c) => c.textContent.includes("Third note")));
      for (let i = 0; i < 50 && (await value(page, "get_notes", { limit: 10 })).some((n) => n.title === "Third note"); i++) await page.waitForTimeout(100);
      assert.ok(!(await value(page, "get_notes", { limit: 10 })).some((n) => n.title === "Third note"));
    });

    await check("an upload through the file chooser is structured by the model and opens as a new note", async () => {
      await waitForModel(page);
      await page.getByRole("button", { name: "Upload" }).click();
      await page.getByText("Upload File as Note").waitFor(WAIT);
      await shotBoth(page, "notes-upload", { overModal: true });
      const chooser = page.waitForEvent("filechooser", WAIT);
      await page.getByRole("button", { name: "Choose File" }).click();
      await (await chooser).setFiles(upload);
      await page.getByLabel("Note title").and(page.locator('[value="field notes day2"]')).waitFor(WAIT);
      const html = await editorBox(page).innerHTML();
      assert.match(html, /the harbour &amp; the bridges/);
      assert.match(html, /&lt;b&gt;not markup&lt;\/b&gt;/);
      const sent = calls.of("chat_send").at(-1).args;
      assert.deepEqual(Object.keys(sent).sort(), ["maxTokens", "message", "systemPrompt"]);
      assert.equal(sent.message, `Raw content from "field_notes-day2.txt" (txt file):\n\n${fs.readFileSync(upload, "utf8")}`);
      await backToNotes(page);
    });

    await check("model notes survive a reload", async () => {
      await page.getByRole("button", { name: /Model Notes/ }).click();
      await page.getByPlaceholder("Instructions, preferences, and context the AI will always see...").fill("Answer in short sentences.");
      await page.getByPlaceholder("Add a task...").fill("  Read chapter two  ");
      await page.getByRole("button", { name: "Add", exact: true }).click();
      await page.getByText("1/1 active").waitFor(WAIT);
      await page.getByRole("checkbox", { name: "Read chapter two" }).check();
      await page.getByText("0/1 active").waitFor(WAIT);
      await shotBoth(page, "notes-model-notes");
      await page.waitForTimeout(300);
      await page.reload();
      await page.getByRole("button", { name: /Model Notes/ }).click();
      await page.getByText("0/1 active").waitFor(WAIT);
      assert.equal(
        await page.getByPlaceholder("Instructions, preferences, and context the AI will always see...").inputValue(),
        "Answer in short sentences.",
      );
      const stored = await value(page, "model_notes_get");
      assert.equal(stored.tasks[0].text, "Read chapter two");
      assert.deepEqual(Object.keys(stored.tasks[0]).sort(), ["created_at", "done", "id", "text"]);
    });

    await check("with model_notes_get failed once, nothing is sent until Retry loads the notes", async () => {
      let failures = 1;
      await page.route("**/ipc/model_notes_get", async (route) => {
        if (failures-- > 0) {
          await route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify({ ok: false, error: "The notes file is busy" }) });
        } else {
          await route.continue();
        }
      });
      await page.reload();
      calls.clear();
      await page.getByRole("button", { name: /Model Notes/ }).click();
      await page.getByText("The notes file is busy").waitFor(WAIT);
      const context = page.getByPlaceholder("Instructions, preferences, and context the AI will always see...");
      assert.equal(await context.isDisabled(), true);
      assert.equal(await page.getByPlaceholder("Add a task...").isDisabled(), true);
      await page.waitForTimeout(300);
      assert.deepEqual(calls.of("model_notes_set"), []);
      await page.locator(".model-notes").getByRole("button", { name: "Retry" }).click();
      await page.getByText("0/1 active").waitFor(WAIT);
      assert.equal(await context.isDisabled(), false);
      assert.equal(await context.inputValue(), "Answer in short sentences.");
      assert.deepEqual(calls.of("model_notes_set"), []);
      await page.unroute("**/ipc/model_notes_get");
      const stored = await value(page, "model_notes_get");
      assert.equal(stored.context, "Answer in short sentences.");
    });
  } finally {
    await browser.close();
    await stopAppGently(app);
    fs.rmSync(work, { recursive: true, force: true });
  }
});
