// First paint of every page, each figure beside its reference in the same
// run: in Chromium the page icon (/favicon.svg, the smallest document the
// same bridge serves, which paints a drawing and runs no script), in the
// window the page icon drawn in a page handed to the view, fetched through
// the app scheme, and beside it a page of one line that nothing serves (see
// window_first_paint.cpp). Every load starts with nothing cached, and each
// round alternates the page with its references, so a machine that gets
// busier slows them alike. Also shown:
// when the page's own content is drawn (the frame after it enters the
// routed area) and, in Chromium, when the page's code was asked for
// against the entry script, and the scripts the entry page starts with.
//   Chromium against the real `lumra-ai --headless` (its loopback bridge):
//     npm run bench:pages [-- rounds]            (default 7 rounds)
//   window `main` (WebKitGTK under Xvfb, the app scheme):
//     npm run bench:pages -- --window [rounds]
// Both run in a network namespace of their own (the application frees the
// model ports at start, whoever listens there). LUMRA_APP_BINARY and
// LUMRA_WINDOW_BENCH name the programs; the defaults are in ../build.
"use strict";
const { spawn } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const root = path.resolve(__dirname, "..", "..");
process.env.LUMRA_APP_BINARY ||= path.join(root, "build", "app", "src", "main", "lumra-ai");
const { startApp, freshHome, appEnv, launchBrowser, openTab, value } = require("../tests/browser/harness.cjs");

const median = (xs) => {
  const s = xs.filter((x) => typeof x === "number" && !Number.isNaN(x)).sort((a, b) => a - b);
  if (s.length === 0) return NaN;
  const mid = Math.floor(s.length / 2);
  return s.length % 2 ? s[mid] : (s[mid - 1] + s[mid]) / 2;
};
const ms = (x) => (Number.isNaN(x) ? "-" : `${x.toFixed(0)} ms`);
const times = (x) => (Number.isNaN(x) ? "-" : `${x.toFixed(2)}x`);
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;

// Each page, with the name its code's chunk starts with.
function pages(documentId) {
  return [
    { name: "chat", route: "chat", chunk: "ChatPage" },
    { name: "projects", route: "projects", chunk: "ProjectsPage" },
    { name: "documents", route: "documents", chunk: "DocumentsPage" },
    { name: "editor", route: `editor/${documentId}`, chunk: "EditorPage" },
    { name: "tables", route: "tables", chunk: "TablesPage" },
    { name: "diagrams", route: "diagrams", chunk: "DiagramsPage" },
    { name: "notes", route: "notes", chunk: "NotesPage" },
    { name: "settings", route: "settings", chunk: "SettingsPage" },
    { name: "library", route: "library", chunk: "LibraryPage" },
  ];
}

// Runs in the page before its own scripts: notes the frame after the
// routed area first holds an element (closed panels draw nothing there).
// window_first_paint.cpp injects the same watch into the window.
const WATCH_PAGE = () => {
  window.__pageDrawn = null;
  const observer = new MutationObserver(() => {
    const content = document.querySelector("main.shell-content");
    if (!content || content.childElementCount === 0) return;
    observer.disconnect();
    requestAnimationFrame((t) => (window.__pageDrawn = t));
  });
  observer.observe(document, { childList: true, subtree: true });
};

// One load in a fresh browser context: its first contentful paint and, for
// a page of the interface, when its content was drawn and when its code and
// the entry script were asked for.
async function load(browser, url, { chunk = null, entry = null } = {}) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  try {
    const page = await context.newPage();
    if (chunk) await page.addInitScript(WATCH_PAGE);
    await page.goto(url);
    await page.waitForFunction(
      (interfacePage) =>
        performance.getEntriesByName("first-contentful-paint").length > 0 && (!interfacePage || window.__pageDrawn !== null),
      Boolean(chunk),
      { timeout: 60000, polling: 50 },
    );
    return await page.evaluate(
      ({ chunk, entry }) => {
        const requested = (prefix) => {
          const r = performance.getEntriesByType("resource").find((e) => new URL(e.name).pathname.startsWith(prefix));
          return r ? r.startTime : null;
        };
        return {
          fcp: performance.getEntriesByName("first-contentful-paint")[0].startTime,
          drawn: window.__pageDrawn ?? null,
          chunkAt: chunk ? requested(`/assets/${chunk}-`) : null,
          entryAt: entry ? requested(entry) : null,
        };
      },
      { chunk, entry },
    );
  } finally {
    await context.close();
  }
}

// The entry page's scripts as the bridge serves them: the entry (the last
// module script), the modules before it and those it preloads, with their sizes.
async function entryScripts(app) {
  const html = await (await fetch(app.url)).text();
  const modules = [...html.matchAll(/<script type="module"[^>]*src="([^"]+)"/g)].map((m) => m[1]);
  const entry = modules.at(-1);
  const preloads = [...modules.slice(0, -1), ...[...html.matchAll(/<link rel="modulepreload"[^>]*href="([^"]+)"/g)].map((m) => m[1])];
  const size = async (src) => (await (await fetch(new URL(src, app.url))).arrayBuffer()).byteLength;
  return { entry, entryBytes: await size(entry), preloads: await Promise.all(preloads.map(async (p) => [p, await size(p)])) };
}

// Chromium against `lumra-ai --headless`: one sample per page and round.
async function chromiumSamples(rounds) {
  const app = await startApp();
  const browser = await launchBrowser();
  try {
    const setup = await browser.newContext();
    const tab = await openTab(setup, app, "chat");
    const doc = await value(tab, "create_document", { title: "First paint", docType: "document", content: "<p>A page to open.</p>" });
    await setup.close();

    const scripts = await entryScripts(app);
    const samples = [];
    for (let round = 0; round < rounds; round++) {
      for (const target of pages(doc.id)) {
        const pageLoad = () => load(browser, `${app.url}${target.route}#token=${app.token}`, { chunk: target.chunk, entry: scripts.entry });
        const blankLoad = () => load(browser, `${app.url}favicon.svg`);
        const blankFirst = round % 2 === 0;
        const a = await (blankFirst ? blankLoad : pageLoad)();
        const b = await (blankFirst ? pageLoad : blankLoad)();
        const [blank, page] = blankFirst ? [a, b] : [b, a];
        samples.push({
          page: target.name,
          fcp: page.fcp,
          drawn: page.drawn,
          blank: blank.fcp,
          chunkLag: page.chunkAt !== null && page.entryAt !== null ? page.chunkAt - page.entryAt : null,
        });
      }
      process.stderr.write(`round ${round + 1}/${rounds}\n`);
    }
    return { samples, scripts };
  } finally {
    await browser.close();
    app.stop();
  }
}

// Window `main` through window_first_paint (its own lines, one per page and round).
function windowSamples(rounds) {
  const program = process.env.LUMRA_WINDOW_BENCH || path.join(root, "build", "ui", "lumra_window_first_paint");
  if (!fs.existsSync(program)) throw new Error(`no ${program}: build it first (make build)`);
  const home = freshHome();
  const display = path.join(root, "test_support", "shared", "with_display.sh");
  return new Promise((resolve, reject) => {
    // In a process group of its own, ended with this bench whatever way it ends.
    const child = spawn(display, [program, String(rounds)], { env: appEnv(home), stdio: ["ignore", "pipe", "inherit"], detached: true });
    const end = () => {
      try {
        process.kill(-child.pid, "SIGKILL");
      } catch {
        // ended already
      }
    };
    process.on("exit", end);
    for (const signal of ["SIGINT", "SIGTERM"]) process.on(signal, () => process.exit(1));
    const samples = [];
    let out = "";
    child.stdout.on("data", (chunk) => {
      out += chunk;
      for (let nl; (nl = out.indexOf("\n")) >= 0; out = out.slice(nl + 1)) {
        const line = out.slice(0, nl);
        if (!line.startsWith("lumra-paint ")) continue;
        const m = JSON.parse(line.slice("lumra-paint ".length));
        if (m.error) return reject(new Error(`the window bench failed: ${m.error}`));
        if (m.load?.error || m.icon?.error || m.blank?.error) return reject(new Error(`a load failed: ${line}`));
        if (m.page) {
          samples.push({ page: m.page, fcp: m.load.fcp, drawn: m.load.drawn, blank: m.icon.fcp, unserved: m.blank.fcp, chunkLag: null });
          if (m.page === "library") process.stderr.write(`round ${m.round + 1}/${rounds}\n`);
        }
      }
    });
    child.on("exit", (code) => {
      fs.rmSync(home, { recursive: true, force: true });
      if (code === 0 && samples.length > 0) resolve({ samples, scripts: null });
      else reject(new Error(`window_first_paint ended with ${code} after ${samples.length} samples`));
    });
  });
}

function report({ samples, scripts }, rounds, where, reference) {
  console.log(`first contentful paint of each page in ${where}, beside ${reference} (medians of ${rounds} alternating rounds)`);
  if (scripts) {
    const preloadBytes = scripts.preloads.reduce((s, [, b]) => s + b, 0);
    console.log(`entry script ${scripts.entry}: ${kib(scripts.entryBytes)}; with the ${scripts.preloads.length} modules loaded beside it: ${kib(scripts.entryBytes + preloadBytes)}`);
    for (const [name, bytes] of scripts.preloads) console.log(`  ${name}: ${kib(bytes)}`);
  }
  console.log("");
  const header = ["page", "first paint", "reference", "ratio", "page drawn", "ratio"];
  const unserved = samples.some((s) => s.unserved !== undefined);
  if (unserved) header.push("page of one line", "ratio");
  if (scripts) header.push("code asked after entry");
  const names = [...new Set(samples.map((s) => s.page))];
  const rows = names.map((name) => {
    const of = samples.filter((s) => s.page === name);
    const row = [
      name,
      ms(median(of.map((s) => s.fcp))),
      ms(median(of.map((s) => s.blank))),
      times(median(of.map((s) => s.fcp / s.blank))),
      ms(median(of.map((s) => s.drawn))),
      times(median(of.map((s) => s.drawn / s.blank))),
    ];
    if (unserved) row.push(ms(median(of.map((s) => s.unserved))), times(median(of.map((s) => s.fcp / s.unserved))));
    if (scripts) row.push(of.some((s) => s.chunkLag !== null) ? `+${ms(median(of.map((s) => s.chunkLag)))}` : "-");
    return row;
  });
  const widths = header.map((h, i) => Math.max(h.length, ...rows.map((r) => r[i].length)));
  for (const row of [header, ...rows]) console.log(row.map((c, i) => c.padEnd(widths[i])).join("  "));
}

(async () => {
  if (!process.env.LUMRA_TEST_PRIVATE_NET) throw new Error("run it through test_support/shared/in_netns.sh (npm run bench:pages does)");
  const args = process.argv.slice(2);
  const inWindow = args.includes("--window");
  const rounds = Number(args.find((a) => /^\d+$/.test(a)) || 7);
  if (inWindow) report(await windowSamples(rounds), rounds, "window main (WebKitGTK, Xvfb)", "the page icon through the app scheme in the same view");
  else report(await chromiumSamples(rounds), rounds, "Chromium against lumra-ai --headless", "the page icon served by the same bridge");
})().catch((err) => {
  console.error(err);
  process.exit(1);
});
