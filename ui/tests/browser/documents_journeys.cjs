// The Documents page walked as a user would, in Debian's Chromium against
// the real `lumra-ai --headless` on a fresh data folder, with the stand-in
// model server as `llama-server` for the upload (inside a private network:
// the model ports are fixed). Screenshots go to LUMRA_SCREENSHOT_DIR when set.
//   LUMRA_STANDIN     the stand-in model server
//   LUMRA_BLOCKRELAY  the relay
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");

const { startApp, stopAppGently, launchBrowser, openTab, invoke, results, setDiagnose, check, shot, setTheme, runJourneys, scriptedModelFolder, value, waitForModel, settle, shotBoth, standInModelEnv } = require("./harness.cjs");

const WAIT = { timeout: 20000 };
const MEETING_NOTES =
  "<h1>Meeting Notes</h1><p><strong>Date:</strong> </p><p><strong>Attendees:</strong> </p><h2>Agenda</h2><p></p><h2>Discussion</h2><p></p><h2>Decisions</h2><p></p><h2>Action Items</h2><ul><li></li></ul><h2>Next Steps</h2><p></p>";

const cards = (page) => page.locator(".docs-card");
const editorId = (page) => page.evaluate(() => decodeURIComponent(location.pathname.replace(/^\/editor\//, "")));
async function backToDocuments(page) {
  await page.goto(`${page.url().split("/editor/")[0]}/documents`);
  await page.locator(".docs-library__controls").waitFor(WAIT);
}

runJourneys(async () => {
  if (!process.env.LUMRA_TEST_PRIVATE_NET) {
    console.log("ok - documents journeys # SKIP needs a private network namespace (unshare)");
    results.skipped++;
    return;
  }
  const { work, scriptPath, paths } = scriptedModelFolder(
    "lumra-documents-journeys-",
    [{ when: { contains: "QJUPLOADDOC" }, text: "# Quarterly figures\n\n| Q | Sales |\n|---|---|\n| Q3 | 12 |" }],
    { "q3_sales-report.txt": "QJUPLOADDOC sales in the third quarter were twelve units.\n" },
  );
  const upload = paths["q3_sales-report.txt"];

  const app = await startApp(standInModelEnv(scriptPath));
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1280, height: 860 } });
  try {
    const page = await openTab(context, app, "documents");
    setDiagnose(async () => page.evaluate(() => `${location.pathname}\n${document.body.innerText.slice(0, 1500)}`));
    await page.getByText("No documents yet").waitFor(WAIT);
    await shotBoth(page, "documents-empty");

    await check("+ New Document creates an untitled blank document and opens it in place of the list", async () => {
      const before = await page.evaluate(() => history.length);
      await page.getByRole("button", { name: "New Document" }).click();
      await page.waitForURL(/\/editor\//, WAIT);
      assert.equal(await page.evaluate(() => history.length), before, "the open replaced the history entry");
      const doc = await value(page, "get_document", { id: await editorId(page) });
      assert.deepEqual([doc.title, doc.doc_type, doc.content, doc.scope_id], ["Untitled", "document", "", null]);
      await backToDocuments(page);
      await page.getByText("Untitled Document — add a title").waitFor(WAIT);
    });

    await check("a template from the menu is stored byte-exact", async () => {
      await page.getByRole("button", { name: "Templates" }).click();
      await page.locator(".docs-template-item").first().waitFor(WAIT);
      assert.equal(await page.locator(".docs-template-item").count(), 9);
      await settle(page);
      await shot(page, "documents-templates-light");
      // A press outside the menu (here the theme button) closes it.
      await setTheme(page, "dark");
      assert.equal(await page.locator(".docs-template-menu").count(), 0);
      await page.getByRole("button", { name: "Templates" }).click();
      await settle(page);
      await shot(page, "documents-templates-dark");
      await setTheme(page, "light");
      // The template is checked as the page stores it: the editor that opens
      // next converts a stored HTML document into its own form.
      const created = () => page.waitForRequest((r) => r.url().includes("/ipc/create_document"), WAIT);
      await page.getByRole("button", { name: "Templates" }).click();
      const meeting = created();
      await page.getByRole("menuitem", { name: "Meeting Notes" }).click();
      const meetingArgs = JSON.parse((await meeting).postData());
      assert.equal(meetingArgs.content, MEETING_NOTES);
      await page.waitForURL(/\/editor\//, WAIT);
      const doc = await value(page, "get_document", { id: await editorId(page) });
      assert.equal(doc.title, "Meeting Notes");
      assert.equal(doc.doc_type, "meeting_notes");
      await page.goto(`${app.url}documents`);
      await page.getByRole("button", { name: "Templates" }).click();
      const technical = created();
      await page.getByRole("menuitem", { name: "Technical Spec" }).click();
      const technicalArgs = JSON.parse((await technical).postData());
      assert.ok(technicalArgs.content.includes("<h2>Goals & Non-Goals</h2>"), technicalArgs.content);
      await page.waitForURL(/\/editor\//, WAIT);
      await backToDocuments(page);
      await cards(page).nth(2).waitFor(WAIT);
    });

    await check("the search filters by title; none matching shows the empty state", async () => {
      await page.getByLabel("Search documents").fill("meeting");
      await page.waitForFunction(() => document.querySelectorAll(".docs-card").length === 1);
      assert.match(await cards(page).first().innerText(), /Meeting Notes/);
      await page.getByLabel("Search documents").fill("nothing like this");
      await page.getByText("No documents yet").waitFor(WAIT);
      await page.getByLabel("Search documents").fill("");
      await cards(page).nth(2).waitFor(WAIT);
      await page.getByRole("button", { name: "List view" }).click();
      await page.locator(".docs-list-item").nth(2).waitFor(WAIT);
      await shotBoth(page, "documents-list");
      await page.getByRole("button", { name: "Grid view" }).click();
      await shotBoth(page, "documents-grid");
    });

    await check("a failed list load shows the error and keeps the documents shown", async () => {
      await page.route("**/ipc/get_documents", (route) =>
        route.fulfill({ status: 200, contentType: "application/json", body: JSON.stringify({ ok: false, error: "The library is locked" }) }),
      );
      await page.getByRole("button", { name: "Templates" }).click();
      await page.getByRole("menuitem", { name: "Case Study" }).click();
      await page.waitForURL(/\/editor\//, WAIT);
      await page.goBack().catch(() => {});
      await page.goto(`${app.url}documents`);
      await page.getByText("The library is locked").waitFor(WAIT);
      assert.equal(await page.getByText("No documents yet").count(), 0);
      await page.unroute("**/ipc/get_documents");
      await page.getByRole("button", { name: "Retry" }).click();
      await cards(page).nth(3).waitFor(WAIT);
      assert.equal(await page.getByText("The library is locked").count(), 0);
    });

    await check("a document deleted after the confirmation leaves the list and the store", async () => {
      const card = cards(page).filter({ hasText: "Case Study" });
      await card.hover();
      await card.getByRole("button", { name: "Delete document" }).click();
      await page.getByText('"Case Study" will be permanently deleted. This cannot be undone.').waitFor(WAIT);
      await page.getByRole("button", { name: "Delete", exact: true }).click();
      await page.waitForFunction(() => ![...document.querySelectorAll(".docs-card")].some((c) => c.textContent.includes("Case Study")));
      assert.ok(!(await value(page, "get_documents")).some((d) => d.title === "Case Study"));
    });

    await check("with a project active only its documents are listed and new ones are made in it", async () => {
      const project = await value(page, "create_project", { name: "Thesis", description: "", domain: "" });
      await page.reload();
      await cards(page).nth(2).waitFor(WAIT);
      await page.locator(".shell-topbar__switcher").click();
      await page.getByRole("menuitemradio", { name: "Thesis" }).click();
      await page.getByText("No documents yet").waitFor(WAIT);
      await page.getByRole("button", { name: "New Document" }).click();
      await page.waitForURL(/\/editor\//, WAIT);
      const doc = await value(page, "get_document", { id: await editorId(page) });
      assert.equal(doc.scope_id, project.id);
      await page.getByRole("navigation", { name: "Main" }).getByRole("button", { name: "Documents" }).click();
      await page.waitForURL(/\/documents/, WAIT);
      await page.waitForFunction(() => document.querySelectorAll(".docs-card").length === 1, null, WAIT);
    });

    await check("switching back to All Projects reloads the list with every document", async () => {
      await value(page, "create_document", { title: "Made elsewhere", docType: "document", content: "" });
      await page.locator(".shell-topbar__switcher").click();
      await page.getByRole("menuitemradio", { name: "All Projects" }).click();
      await cards(page).filter({ hasText: "Made elsewhere" }).waitFor(WAIT);
      assert.equal(await cards(page).count(), 5);
    });

    await check("an upload through the file chooser is structured by the model and opens as a new document", async () => {
      await waitForModel(page);
      await page.getByRole("button", { name: "Upload" }).click();
      await page.getByText("Upload Document").waitFor(WAIT);
      await settle(page);
      await shot(page, "documents-upload-light");
      const chooser = page.waitForEvent("filechooser", WAIT);
      await page.getByRole("button", { name: "Choose File" }).click();
      // As the page stores it (the editor that opens next converts it to its own form).
      const created = page.waitForRequest((r) => r.url().includes("/ipc/create_document"), WAIT);
      await (await chooser).setFiles(upload);
      const args = JSON.parse((await created).postData());
      assert.equal(args.title, "q3 sales report");
      assert.equal(args.docType, "text");
      assert.equal(args.content, "# Quarterly figures\n\n| Q | Sales |\n|---|---|\n| Q3 | 12 |");
      await page.waitForURL(/\/editor\//, WAIT);
      const doc = await value(page, "get_document", { id: await editorId(page) });
      assert.equal(doc.title, "q3 sales report");
      assert.equal(doc.doc_type, "text");
    });
  } finally {
    await browser.close();
    await stopAppGently(app);
    fs.rmSync(work, { recursive: true, force: true });
  }
});
