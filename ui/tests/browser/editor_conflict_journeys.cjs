// Two writers of one open document, in Debian's Chromium against the real
// `lumra-ai --headless` and the stand-in model: the agent's edit_document
// while the document is open (the agent's text kept, the user's offered in
// the restore list), the page's older write arriving after the agent's, and
// two browser contexts on one document. Each edit is kept or the conflict
// is shown, never lost without a word.
//   LUMRA_STANDIN   the stand-in model server
//   LUMRA_SQLITE3   the sqlite3 program (default /usr/bin/sqlite3)
"use strict";
const assert = require("node:assert/strict");
const { spawnSync } = require("node:child_process");
const path = require("node:path");

const { para, docOf } = require("./editor_documents.cjs");
const { startApp, launchBrowser, openTab, invoke, results, setDiagnose, runJourneys, check, scriptedModelFolder, value, until, waitForModel, standInModelEnv } = require("./harness.cjs");

const WAIT = { timeout: 20000 };

// The agent's tools name a document by id, and the model's replies are
// scripted before the application starts: these documents are written into
// the library with ids chosen here.
const AGENT_DOC = "0d0c0000-0000-4000-8000-00000000a001";
const RACE_DOC = "0d0c0000-0000-4000-8000-00000000a002";
const OTHER_DOC = "0d0c0000-0000-4000-8000-00000000a003";
const AGENT_TEXT = "The agent rewrote this document.";
const RACE_TEXT = "The agent won the race.";

const toolCall = (name, args) => `<tool_call>\n${JSON.stringify({ name, arguments: args })}\n`;
const edit = (marker, id, text) => [
  { when: { stream: true, contains: marker }, fragments: [toolCall("edit_document", { document_id: id, content: `<p>${text}</p>` })] },
  { when: { stream: true, contains: marker }, text: "Done, the document is edited." },
];

function seedDocuments(app) {
  const row = (id, title, text) =>
    `INSERT INTO documents (id, title, doc_type, status, content, created_at, updated_at) VALUES ('${id}', '${title}', 'document', 'draft', '${docOf(para(text)).replace(/'/g, "''")}', strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), strftime('%Y-%m-%dT%H:%M:%fZ', 'now'));`;
  const sql = `PRAGMA busy_timeout = 10000;\nBEGIN;\n${row(AGENT_DOC, "Agent", "Written by me.")}\n${row(RACE_DOC, "Race", "Race start.")}\n${row(OTHER_DOC, "Other", "Another document.")}\nCOMMIT;\n`;
  const db = path.join(app.home, ".local", "share", "LUMRA", "lumra.db");
  const run = spawnSync(process.env.LUMRA_SQLITE3 || "/usr/bin/sqlite3", [db], { input: sql, encoding: "utf8", timeout: 60000 });
  if (run.status !== 0) throw new Error(`seeding the documents failed: ${run.stderr || run.error}`);
}

const editorUrl = (app, id, token = false) => `${app.url}editor/${encodeURIComponent(id)}${token ? `#token=${app.token}` : ""}`;
const content = (page) => page.locator(".lumrae-editor-content");
const stored = async (page, id) => (await value(page, "get_document", { id })).content;
const snapshotsOf = (page, id) => page.evaluate((key) => JSON.parse(localStorage.getItem(key) || "[]"), `lumra-doc-snapshots:${id}`);

async function caretAfter(page, text) {
  await content(page).getByText(text).click();
  await page.keyboard.press("End");
}

// A chat turn of the agent, as the side chat sends one; resolves when the turn has ended.
async function agentTurn(page, marker) {
  const answer = await invoke(page, "chat_send", { message: `${marker} please edit the document`, tabId: `journey-${marker}` });
  assert.ok(answer.ok, JSON.stringify(answer));
}

async function restoreEntries(page) {
  await page.getByRole("button", { name: "More options" }).click();
  const menu = page.getByRole("menu", { name: "More options" });
  await menu.waitFor(WAIT);
  const items = await menu.getByRole("menuitem").allInnerTexts();
  await page.keyboard.press("Escape");
  return items.filter((t) => t.includes(" · "));
}

runJourneys(async () => {
  if (!process.env.LUMRA_TEST_PRIVATE_NET) {
    console.log("ok - editor conflict journeys # SKIP needs a private network namespace (unshare)");
    results.skipped++;
    return;
  }
  const { scriptPath } = scriptedModelFolder("lumra-editor-conflicts-", [
    ...edit("QJEDITOTHER", OTHER_DOC, "The other document, edited."),
    ...edit("QJEDITOPEN", AGENT_DOC, AGENT_TEXT),
    ...edit("QJEDITRACE", RACE_DOC, RACE_TEXT),
  ]);
  const app = await startApp(standInModelEnv(scriptPath));
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
  let page = null;
  setDiagnose(async () => (page ? `${page.url()}\n${(await page.locator("body").innerText()).slice(0, 800)}` : ""));
  try {
    page = await openTab(context, app, "chat");
    await page.waitForFunction(() => window.__LUMRA_IPC__ !== undefined, null, WAIT);
    await waitForModel(page);
    seedDocuments(app);

    await check("the agent's edit of the open document replaces the text, keeps the user's in the restore list, and the unsaved edit is not written", async () => {
      await page.goto(editorUrl(app, AGENT_DOC));
      await content(page).getByText("Written by me.").waitFor(WAIT);
      await caretAfter(page, "Written by me.");
      await page.keyboard.type(" Saved first.");
      await until("the first edit stored", async () => (await stored(page, AGENT_DOC)).includes("Saved first."));

      // An edit of another document leaves this one as it is.
      await agentTurn(page, "QJEDITOTHER");
      assert.match(await stored(page, OTHER_DOC), /The other document, edited\./);
      await page.keyboard.type(" Still mine.");
      await until("the edit after the other document's change stored", async () => (await stored(page, AGENT_DOC)).includes("Still mine."));
      assert.deepEqual(await snapshotsOf(page, AGENT_DOC), []);

      // Typed, not yet written, when the agent edits this document.
      await page.keyboard.type(" Unsaved words.");
      await agentTurn(page, "QJEDITOPEN");
      await content(page).getByText(AGENT_TEXT).waitFor(WAIT);
      const kept = await snapshotsOf(page, AGENT_DOC);
      assert.equal(kept.length, 1);
      assert.equal(kept[0].label, "Before LUMRA's edit");
      assert.ok(kept[0].json.includes("Unsaved words."), "the snapshot holds the unsaved words");
      // The text typed before the reload is never written over the agent's.
      await page.waitForTimeout(1500);
      assert.equal(await stored(page, AGENT_DOC), `<p>${AGENT_TEXT}</p>`);

      const entries = await restoreEntries(page);
      assert.equal(entries.length, 1);
      assert.match(entries[0], /^\d\d:\d\d · Before LUMRA's edit$/);

      // A restore writes the version, reloads, and takes no snapshot of its own.
      await page.getByRole("button", { name: "More options" }).click();
      await page.getByRole("menuitem", { name: /Before LUMRA's edit/ }).click();
      await content(page).getByText("Unsaved words.", { exact: false }).waitFor(WAIT);
      await until("the restored version stored", async () => (await stored(page, AGENT_DOC)).includes("Unsaved words."));
      assert.equal((await snapshotsOf(page, AGENT_DOC)).length, 1);
    });

    await check("a write of older text held until the agent has edited the document is refused, and the agent's text stays", async () => {
      await page.goto(editorUrl(app, RACE_DOC));
      await content(page).getByText("Race start.").waitFor(WAIT);
      let release = () => {};
      let heldNow = () => {};
      const held = new Promise((resolve) => (heldNow = resolve));
      let holding = true;
      await page.route("**/ipc/update_document", async (route) => {
        if (!holding) return route.continue();
        holding = false;
        heldNow();
        await new Promise((go) => (release = go));
        await route.continue();
      });
      await caretAfter(page, "Race start.");
      await page.keyboard.type(" Typed before the agent.");
      await held;
      await agentTurn(page, "QJEDITRACE");
      assert.equal(await stored(page, RACE_DOC), `<p>${RACE_TEXT}</p>`, "the agent's edit is stored");
      release();
      await content(page).getByText(RACE_TEXT).waitFor(WAIT);
      await page.locator(".lumrae-save-status", { hasText: "Saved" }).waitFor({ ...WAIT, state: "attached" });
      await page.waitForTimeout(1500);
      assert.equal(await stored(page, RACE_DOC), `<p>${RACE_TEXT}</p>`, "the older write did not land over it");
      const kept = await snapshotsOf(page, RACE_DOC);
      assert.ok(kept.some((s) => s.json.includes("Typed before the agent.")), "the user's text is in the restore list");
    });

    await check("two browser contexts on one document: the later write is refused and shown, then kept or replaced as its user chooses", async () => {
      const id = (await value(page, "create_document", { title: "Shared", docType: "document", content: docOf(para("Shared start.")) })).id;
      const other = await browser.newContext({ viewport: { width: 1440, height: 900 } });
      try {
        const a = page;
        const b = await openTab(other, app, `editor/${encodeURIComponent(id)}`);
        await a.goto(editorUrl(app, id));
        await content(a).getByText("Shared start.").waitFor(WAIT);
        await content(b).getByText("Shared start.").waitFor(WAIT);

        await caretAfter(a, "Shared start.");
        await a.keyboard.type(" From A.");
        await until("A's edit stored", async () => (await stored(a, id)).includes("From A."));

        await caretAfter(b, "Shared start.");
        await b.keyboard.type(" From B.");
        await b.getByRole("alert").filter({ hasText: "Changed elsewhere" }).waitFor(WAIT);
        assert.match(await b.locator(".lumrae-save-status").innerText(), /Changed elsewhere/);
        assert.ok((await stored(a, id)).includes("From A.") && !(await stored(a, id)).includes("From B."), "A's edit kept");

        // B takes the stored version: B's text goes to B's restore list.
        await b.getByRole("button", { name: "Reload stored version" }).click();
        await content(b).getByText("From A.", { exact: false }).waitFor(WAIT);
        const kept = await snapshotsOf(b, id);
        assert.equal(kept[0].label, "Your unsaved version");
        assert.ok(kept[0].json.includes("From B."));

        // B writes on the newest version; A's next write is refused in turn, and A keeps its own.
        await caretAfter(b, "From A.");
        await b.keyboard.type(" B again.");
        await until("B's second edit stored", async () => (await stored(b, id)).includes("B again."));
        await a.keyboard.type(" A again.");
        await a.getByRole("alert").filter({ hasText: "Changed elsewhere" }).waitFor(WAIT);
        await a.getByRole("button", { name: "Keep my version" }).click();
        await until("A's text written over, as A chose", async () => (await stored(a, id)).includes("A again."));
        await a.locator(".lumrae-save-status", { hasText: "Saved" }).waitFor({ ...WAIT, state: "attached" });
        assert.equal(await a.getByRole("alert").filter({ hasText: "Changed elsewhere" }).count(), 0);
      } finally {
        await other.close();
      }
    });
  } finally {
    await browser.close().catch(() => {});
    app.stop();
  }
});
