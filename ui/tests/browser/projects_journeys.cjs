// The Projects page walked as a user would, in Debian's Chromium against
// the real `lumra-ai --headless` on a fresh data folder: a project made
// with its profile and a key date, its tasks and calendar, the profile
// edited, a link attached, everything read back after a reload, and the
// project deleted through the confirmation dialog. axe-core runs over the
// views in both themes. Screenshots go to LUMRA_SCREENSHOT_DIR when set.
"use strict";
const assert = require("node:assert/strict");

const { startApp, launchBrowser, openTab, check, setDiagnose, runJourneys, value, shotBoth, until } = require("./harness.cjs");
const { auditBothThemes } = require("./access_audit.cjs");

const WAIT = { timeout: 20000 };

const pad = (n) => String(n).padStart(2, "0");
const iso = (d) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

runJourneys(async () => {
  const app = await startApp({}, { withModel: false });
  const browser = await launchBrowser();
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const findings = [];
  try {
    const page = await openTab(context, app, "projects");
    setDiagnose(async () => page.evaluate(() => `${location.pathname}\n${document.querySelector(".projects-page")?.innerText.slice(0, 1500) ?? "(no projects page)"}`));
    await page.getByText("No projects yet").waitFor(WAIT);

    const today = new Date();
    const keyDate = iso(new Date(today.getFullYear(), today.getMonth(), Math.min(today.getDate() + 3, 28)));
    const taskDate = iso(today);
    let projectId = "";
    const tasks = () => value(page, "get_project_tasks", { scopeId: projectId });

    await check("a project is made with its profile and a key date", async () => {
      await page.getByRole("button", { name: "+ New Project" }).click();
      await page.getByPlaceholder("e.g. PhD Thesis, Q3 Launch, Series A Due Diligence").fill("Harbour Study");
      await page.getByPlaceholder("e.g. Cell Biology, Brand Identity, Investment Analysis").fill("Coastal ecology");
      await page.getByPlaceholder("e.g. Academic Research, Marketing, FinTech").fill("Academic Research");
      await page.getByRole("button", { name: "+ Add key date" }).click();
      await page.getByLabel("Key date 1 label").fill("First draft due");
      await page.getByLabel("Key date 1 date").fill(keyDate);
      await auditBothThemes(page, "projects-form", findings);
      await page.getByRole("button", { name: "Create Project" }).click();
      await page.locator(".projects-card", { hasText: "Harbour Study" }).waitFor(WAIT);
      const projects = await value(page, "get_projects");
      assert.equal(projects.length, 1);
      projectId = projects[0].id;
      assert.equal(projects[0].domain, "Academic Research");
      assert.equal(projects[0].model_context, '{"topic":"Coastal ecology","industry":"Academic Research","details":""}');
      await until("the milestone task", async () => (await tasks()).length === 1);
      await auditBothThemes(page, "projects-list", findings);
    });

    await check("opening the project shows its milestone under AI Generated", async () => {
      await page.getByRole("button", { name: "Open Harbour Study" }).click();
      const ai = page.getByRole("region", { name: "AI Generated" });
      await ai.getByText("First draft due").waitFor(WAIT);
      assert.match(await ai.innerText(), /Milestone/);
      assert.equal(await page.locator(`.projects-calendar__cell[data-date="${keyDate}"] .projects-calendar__chip`).innerText(), "First draft due");
    });

    await check("a task with a deadline is added, ticked and given a priority", async () => {
      await page.getByPlaceholder("Add a task...").fill("Call the harbour master");
      await page.getByLabel("Deadline (optional)").fill(taskDate);
      await page.getByRole("button", { name: "Add", exact: true }).click();
      const manual = page.getByRole("region", { name: "Manual" });
      await manual.getByText("Call the harbour master").waitFor(WAIT);
      assert.equal(await page.locator(".projects-upcoming__due--today").innerText(), "Today");
      await manual.getByRole("checkbox", { name: "Call the harbour master" }).check();
      await manual.getByRole("button", { name: "Priority: Medium" }).click();
      await page.getByRole("menuitemradio", { name: "Critical" }).click();
      await manual.getByRole("button", { name: "Priority: Critical" }).waitFor(WAIT);
      await until("the stored task", async () => {
        const t = (await tasks()).find((x) => x.text === "Call the harbour master");
        return t && t.done === true && t.priority === "critical" && t.deadline === taskDate && t.source === "Manual";
      });
      await shotBoth(page, "projects-tasks");
    });

    await check("the profile is edited and saved", async () => {
      await page.getByRole("button", { name: "Edit M.R.A." }).click();
      await page.getByPlaceholder("e.g. Non-profit").fill("Marine Science");
      await page.getByRole("button", { name: "Save", exact: true }).click();
      await page.locator(".projects-mra__saved", { hasText: "Saved" }).waitFor(WAIT);
      const [p] = await value(page, "get_projects");
      assert.equal(JSON.parse(p.model_context).industry, "Marine Science");
    });

    await check("a link is attached with the secure scheme put in front", async () => {
      await page.getByRole("button", { name: "Add URL" }).click();
      await page.getByLabel("Link to attach").fill("example.org/tides");
      await page.getByLabel("Link to attach").press("Enter");
      await page.locator(".projects-attach__name", { hasText: "https://example.org/tides" }).waitFor(WAIT);
      await until("the stored attachment", async () => {
        const stored = await value(page, "kv_get", { namespace: "scope_attachments", key: projectId });
        return Array.isArray(stored) && stored.length === 1 && stored[0].value === "https://example.org/tides";
      });
      await auditBothThemes(page, "projects-detail", findings);
    });

    await check("after a reload the project opens from the address with everything stored", async () => {
      await page.goto(`${app.url}projects?project=${encodeURIComponent(projectId)}#token=${app.token}`);
      await page.getByRole("region", { name: "Manual" }).getByText("Call the harbour master").waitFor(WAIT);
      assert.equal(new URL(page.url()).pathname, "/projects");
      assert.equal(new URL(page.url()).search, "");
      assert.equal(await page.getByRole("checkbox", { name: "Call the harbour master" }).isChecked(), true);
      await page.getByRole("button", { name: "Priority: Critical" }).waitFor(WAIT);
      assert.equal(await page.locator(`.projects-calendar__cell[data-date="${taskDate}"] .projects-calendar__chip--done`).count(), 1);
      await page.getByText("Marine Science").waitFor(WAIT);
      await page.locator(".projects-attach__name", { hasText: "https://example.org/tides" }).waitFor(WAIT);
      await page.locator(".projects-side__count", { hasText: "1" }).waitFor(WAIT);
    });

    await check("an overlong link is refused with a message and nothing is stored", async () => {
      await page.getByRole("button", { name: "Add URL" }).click();
      await page.getByLabel("Link to attach").fill(`example.org/${"q".repeat(9000)}`);
      await page.getByLabel("Link to attach").press("Enter");
      await page.getByText("A link or path longer than 8,192 characters cannot be attached.").waitFor(WAIT);
      await auditBothThemes(page, "projects-attach-refused", findings);
      await page.getByLabel("Link to attach").press("Escape");
      const stored = await value(page, "kv_get", { namespace: "scope_attachments", key: projectId });
      assert.equal(stored.length, 1);
    });

    await check("every tab, menu and editing state of a project passes axe-core in both themes", async () => {
      await value(page, "create_document", { title: "Survey report", docType: "document", content: "<p>Text</p>", scopeId: projectId });
      await value(page, "create_document", { title: "Tide flow", docType: "diagram", content: "<h1>Tide flow</h1>", scopeId: projectId });
      await value(page, "create_note", { title: "Jetty notes", content: "<p>Seals.</p>", scopeId: projectId });
      await value(page, "create_spreadsheet_cmd", { title: "Counts", data: { title: "Counts", sheets: [{ id: "s", name: "Sheet 1", cells: {} }] }, scopeId: projectId });
      await page.goto(`${app.url}projects?project=${encodeURIComponent(projectId)}`);
      const manual = page.getByRole("region", { name: "Manual" });
      await manual.getByText("Call the harbour master").waitFor(WAIT);

      await manual.getByRole("button", { name: "Priority: Critical" }).click();
      await page.getByRole("menuitemradio", { name: "High" }).waitFor(WAIT);
      await auditBothThemes(page, "projects-priority-menu", findings, { paint: true });
      await page.keyboard.press("Escape");
      await manual.getByRole("button", { name: "Edit deadline" }).click();
      await auditBothThemes(page, "projects-deadline-editing", findings, { paint: true });
      await page.keyboard.press("Escape");
      await page.getByRole("button", { name: "Edit M.R.A." }).click();
      await auditBothThemes(page, "projects-mra-editing", findings);
      await page.getByRole("button", { name: "Cancel", exact: true }).click();
      await page.getByRole("button", { name: "Add URL" }).click();
      await auditBothThemes(page, "projects-url-field", findings);
      await page.getByLabel("Link to attach").press("Escape");
      for (const [tab, shown] of [["Suggested", "No suggestions right now."], ["Documents", "Survey report"], ["Tables", "Counts"], ["Notes", "Jetty notes"], ["Graphics", "Tide flow"]]) {
        await page.getByRole("tab", { name: tab }).click();
        await page.getByRole("tabpanel").getByText(shown).waitFor(WAIT);
        await auditBothThemes(page, `projects-tab-${tab.toLowerCase()}`, findings);
      }
      await page.getByRole("tab", { name: "Reminders" }).click();
      await page.getByRole("button", { name: "Back" }).click();
      await page.getByRole("button", { name: "+ New Project" }).click();
      await page.getByRole("tab", { name: "Use Existing" }).click();
      await page.getByText("Harbour Study").first().waitFor(WAIT);
      await auditBothThemes(page, "projects-form-existing", findings);
      await page.getByRole("button", { name: "Cancel", exact: true }).click();
      await page.getByRole("button", { name: "Open Harbour Study" }).click();
      await page.getByRole("button", { name: "Back" }).waitFor(WAIT);
    });

    await check("the project is deleted only after the confirmation", async () => {
      await page.getByRole("button", { name: "Back" }).click();
      await page.locator(".projects-card--active", { hasText: "Harbour Study" }).waitFor(WAIT);
      await page.locator(".projects-card").hover();
      await page.getByRole("button", { name: "Delete project Harbour Study" }).click();
      const dialog = page.getByRole("dialog");
      await dialog.waitFor(WAIT);
      await auditBothThemes(page, "projects-delete", findings, { paint: true });
      await dialog.getByRole("button", { name: "Cancel" }).click();
      assert.equal((await value(page, "get_projects")).length, 1);
      await page.getByRole("button", { name: "Delete project Harbour Study" }).click();
      await page.getByRole("dialog").getByRole("button", { name: "Delete" }).click();
      await page.getByText("No projects yet").waitFor(WAIT);
      assert.equal((await value(page, "get_projects")).length, 0);
    });

    await check("axe-core finds no serious or critical violation in either theme", async () => {
      assert.deepEqual(findings, []);
    });
  } finally {
    await browser.close();
    app.stop();
  }
});
