import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";

import { runnerImport } from "vite";
import { defineConfig, type Plugin } from "vitest/config";
import type { OutputChunk } from "rolldown";
import react from "@vitejs/plugin-react";

// The libraries every first paint runs, each in a chunk of its own that the
// entry page preloads beside the entry script: fetched in parallel with it,
// and the entry itself holds only the shell. Libraries that only some page
// uses stay with that page's code.
const startupLibraries = [
  { name: "react", test: /node_modules[\\/](react|react-dom|scheduler)[\\/]/, priority: 3 },
  { name: "router", test: /node_modules[\\/]react-router[\\/]/, priority: 2 },
  { name: "shell-libs", test: /node_modules[\\/]/, tags: ["$initial" as const], priority: 1 },
];

const EARLY_PAGE = "src/boot/earlyPage.ts";
const FRAME_MARKUP = "src/boot/frameMarkup.tsx";
const PAGES_TABLE = "src/shell/pages.ts";

// Each page's module, read from the page table: the key of each entry and
// the module its loader imports.
function pageModules(): [string, string][] {
  const table = readFileSync(resolve(__dirname, PAGES_TABLE), "utf8");
  const entries = [...table.matchAll(/^\s+(\w+): once\(\(\) => [^]*?import\("([^"]+)"\)/gm)];
  if (entries.length === 0) throw new Error(`no page modules found in ${PAGES_TABLE}`);
  return entries.map(([, key, modulePath]) => [key, resolve(dirname(resolve(__dirname, PAGES_TABLE)), modulePath)]);
}

// For each page, the files its module needs beyond those the entry page
// starts with: the page's chunk, the chunks it imports and their styles.
function pageFiles(chunks: OutputChunk[], startFiles: Set<string>): Record<string, string[]> {
  const byName = new Map(chunks.map((c) => [c.fileName, c]));
  const listing: Record<string, string[]> = {};
  for (const [key, module] of pageModules()) {
    const page = chunks.find((c) => c.facadeModuleId !== null && c.facadeModuleId.replace(/\.tsx?$/, "") === module);
    if (!page) throw new Error(`no chunk for the ${key} page (${module})`);
    const files = new Set<string>();
    const visit = (chunk: OutputChunk) => {
      if (startFiles.has(chunk.fileName) || files.has(chunk.fileName)) return;
      files.add(chunk.fileName);
      for (const css of chunk.viteMetadata?.importedCss ?? []) files.add(css);
      for (const name of chunk.imports) {
        const next = byName.get(name);
        if (next) visit(next);
      }
    };
    visit(page);
    listing[key] = [...files].map((f) => `/${f}`);
  }
  return listing;
}

// The files an entry chunk loads before it runs: itself and its static imports.
function staticClosure(entry: OutputChunk, chunks: OutputChunk[]): Set<string> {
  const byName = new Map(chunks.map((c) => [c.fileName, c]));
  const seen = new Set<string>();
  const visit = (chunk: OutputChunk) => {
    if (seen.has(chunk.fileName)) return;
    seen.add(chunk.fileName);
    for (const name of chunk.imports) {
      const next = byName.get(name);
      if (next) visit(next);
    }
  };
  visit(entry);
  return seen;
}

const attribute = (text: string) =>
  text.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

// The module that starts fetching the routed page's files runs before the
// entry script: a module script of its own placed ahead of it, so it waits
// only for its own few hundred bytes, not for the whole shell to arrive
// (Vite would bundle a second script of index.html into the entry). Beside
// it, the list of each page's files, in a meta element (data, not script).
function earlyPageScript(): Plugin {
  return {
    name: "lumra-early-page",
    transformIndexHtml: {
      order: "post",
      handler(html, ctx) {
        let tags = `<script type="module" crossorigin src="/${EARLY_PAGE}"></script>`;
        if (ctx.bundle) {
          const chunks = Object.values(ctx.bundle).filter((c): c is OutputChunk => c.type === "chunk");
          const early = chunks.find((c) => c.isEntry && c.name === "earlyPage");
          const index = chunks.find((c) => c.isEntry && c.name === "index");
          if (!early || !index) throw new Error("the entry page's modules were not built");
          const startFiles = new Set([...staticClosure(index, chunks), ...staticClosure(early, chunks)]);
          const listing = JSON.stringify(pageFiles(chunks, startFiles));
          tags = `<meta name="lumra-page-files" content="${attribute(listing)}" />\n    <script type="module" async crossorigin src="/${early.fileName}"></script>`;
          // The early module's own imports are asked for right behind it,
          // ahead of the shell's libraries, so it is not left waiting for them.
          for (const file of staticClosure(early, chunks)) {
            if (file === early.fileName) continue;
            const link = new RegExp(`\\s*<link rel="modulepreload"[^>]*href="/${file.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}"[^>]*>`);
            html = html.replace(link, "");
            tags += `\n    <link rel="modulepreload" crossorigin href="/${file}">`;
          }
        }
        const entry = /<script type="module"[^>]*><\/script>/.exec(html);
        if (!entry) throw new Error("index.html has no module script");
        return html.replace(entry[0], `${tags}\n    ${entry[0]}`);
      },
    },
  };
}

// What the built entry page draws before any script runs: the shell's frame
// in the root element (rendered here from the shell's own components, see
// frameMarkup.tsx), and its stylesheets asked for first, ahead of the
// scripts, so the frame's first paint waits for nothing else. They stay
// behind the inline theme script, which a pending stylesheet would hold up.
// The development server keeps the bare page (its styles come by script).
function firstPaintFrame(): Plugin {
  return {
    name: "lumra-first-paint-frame",
    transformIndexHtml: {
      order: "post",
      async handler(html, ctx) {
        if (!ctx.bundle) return html;
        const { module } = await runnerImport<typeof import("./src/boot/frameMarkup")>(`/${FRAME_MARKUP}`, {
          configFile: false,
          root: __dirname,
          logLevel: "warn",
        });
        const root = '<div id="root"></div>';
        if (!html.includes(root)) throw new Error("index.html has no empty root element");
        html = html.replace(root, `<div id="root">${module.frameMarkup()}</div>`);
        const sheets = [...html.matchAll(/\s*<link rel="stylesheet"[^>]*>/g)].map((m) => m[0]);
        for (const sheet of sheets) html = html.replace(sheet, "");
        const first = /<meta name="lumra-page-files"|<script type="module"/.exec(html);
        if (!first) throw new Error("index.html has no module script");
        return `${html.slice(0, first.index)}${sheets.map((s) => `${s.trim()}\n    `).join("")}${html.slice(first.index)}`;
      },
    },
  };
}

export default defineConfig({
  plugins: [react(), earlyPageScript(), firstPaintFrame()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    sourcemap: false,
    rolldownOptions: {
      input: { index: resolve(__dirname, "index.html"), earlyPage: resolve(__dirname, EARLY_PAGE) },
      output: { codeSplitting: { groups: startupLibraries } },
    },
  },
  test: {
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
    environment: "node",
    setupFiles: ["src/test/setup.ts"],
    // CI runs the suite beside the backend's tests on two cores: a test that
    // waits for a few renders must not fail only because the machine is busy.
    testTimeout: 30000,
  },
});
