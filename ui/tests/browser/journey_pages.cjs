// Pages of the browser journeys' own (tests/browser/pages) that drive the
// interface's shared helpers: built with Vite and served on the
// application's origin under /__journey/ with the application's own script
// policy, so they reach the real backend as a library page does.
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const { pathToFileURL } = require("node:url");

const uiDir = process.env.LUMRA_UI_DIR || path.resolve(__dirname, "..", "..");
const PAGES = path.join(__dirname, "pages");
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml", ".woff2": "font/woff2" };

/** Builds the page `html` (a file in tests/browser/pages) into `outDir`. */
async function buildJourneyPage(outDir, html = "index.html") {
  const vite = await import(pathToFileURL(require.resolve("vite", { paths: [uiDir] })).href);
  await vite.build({
    configFile: false,
    root: PAGES,
    base: "/__journey/",
    logLevel: "warn",
    build: { outDir, emptyOutDir: true, sourcemap: false, chunkSizeWarningLimit: 100000, rolldownOptions: { input: path.join(PAGES, html) } },
  });
}

/** Serves the built pages of `pageDir` to `context` under /__journey/ with the application's script policy; answers the policy. */
async function serveJourneyPages(context, app, pageDir) {
  const policy = (await fetch(app.url)).headers.get("content-security-policy");
  await context.route(`${app.url}__journey/**`, (route) => {
    const rel = decodeURIComponent(new URL(route.request().url()).pathname.slice("/__journey/".length)) || "index.html";
    const file = path.join(pageDir, path.normalize(rel));
    if (!file.startsWith(pageDir) || !fs.existsSync(file)) return route.fulfill({ status: 404, body: "" });
    return route.fulfill({
      status: 200,
      headers: { "content-type": TYPES[path.extname(file)] || "application/octet-stream", "content-security-policy": policy },
      body: fs.readFileSync(file),
    });
  });
  return policy;
}

module.exports = { buildJourneyPage, serveJourneyPages };
