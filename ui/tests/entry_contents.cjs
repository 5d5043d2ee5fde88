// What the built entry page starts with (ui/dist): the entry script stays
// under 250 KB, and neither it nor the modules it preloads carry the parts
// that load on first open (the floating panels, the side chat and the
// windowed message list it brings) or a page's own code. A stray static
// import of one of them would put it back on every first paint. The page
// draws the shell's frame before any script runs: the frame is in its root
// element and its stylesheets are asked for ahead of the scripts.
//   node tests/entry_contents.cjs [dist folder]
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const path = require("node:path");

const ENTRY_LIMIT_BYTES = 250 * 1000;

// Texts only these parts' code holds.
const ON_FIRST_OPEN = [
  ["the Quick Note panel", "Start typing..."],
  ["the Session Log panel", "No sessions in this project yet."],
  ["the Research History panel", "Saved Readings"],
  ["the side chat", "Selection attached"],
  ["the windowed message list", "getVirtualItems"],
];

const dist = path.resolve(process.argv[2] || path.join(__dirname, "..", "dist"));
const html = fs.readFileSync(path.join(dist, "index.html"), "utf8");
const scripts = [...html.matchAll(/<script type="module"[^>]*src="\/([^"]+)"/g)].map((m) => m[1]);
// The last module script is the entry; the one before it asks for the page's code.
const entry = scripts.at(-1);
assert.ok(entry, "the entry page loads a module script");
const preloads = [...html.matchAll(/<link rel="modulepreload"[^>]*href="\/([^"]+)"/g)].map((m) => m[1]);
const files = [...scripts, ...preloads];
const read = (file) => fs.readFileSync(path.join(dist, file), "utf8");

const entryBytes = fs.statSync(path.join(dist, entry)).size;
assert.ok(entryBytes <= ENTRY_LIMIT_BYTES, `the entry script ${entry} is ${entryBytes} bytes, over ${ENTRY_LIMIT_BYTES}`);

for (const file of files) {
  const text = read(file);
  for (const [part, marker] of ON_FIRST_OPEN) {
    assert.ok(!text.includes(marker), `${file}, loaded at start, carries ${part} ("${marker}")`);
  }
}
// Every page's files are listed for the early fetch, and each one is there.
const meta = /<meta name="lumra-page-files" content="([^"]*)"/.exec(html);
assert.ok(meta, "the entry page lists each page's files");
const unescape = (t) => t.replace(/&quot;/g, '"').replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&amp;/g, "&");
const listing = JSON.parse(unescape(meta[1]));
assert.ok(Object.keys(listing).length > 0, "the listing names pages");
for (const [page, listed] of Object.entries(listing)) {
  assert.ok(listed.length > 0 && listed[0].endsWith(".js"), `the ${page} page's files start with its module: ${listed[0]}`);
  for (const file of listed) assert.ok(fs.existsSync(path.join(dist, file)), `the ${page} page's ${file} was built`);
}

// The frame: a copy per theme, inert and hidden from assistive technology
// until the interface replaces it.
const root = /<div id="root">([^]*)<\/div>\s*<\/body>/.exec(html);
assert.ok(root, "the entry page has its root element");
for (const mode of ["light", "dark"]) {
  const open = new RegExp(`<div class="shell" data-boot-frame="${mode}" inert="" aria-hidden="true"><aside class="shell-sidebar">`);
  assert.match(root[1], open, `the root element draws the ${mode} frame, inert and hidden`);
}
assert.equal((root[1].match(/<button /g) || []).length, 16, "each frame draws the sidebar's eight buttons");
// Stylesheets after the inline theme script (a pending sheet would hold
// it up) and before the first module script or preload.
const at = (re) => html.search(re);
const sheet = at(/<link rel="stylesheet"/);
assert.ok(sheet > 0, "the entry page has its stylesheet");
const theme = html.indexOf("<script>");
assert.ok(theme >= 0 && html.indexOf("</script>", theme) < sheet, "the stylesheet comes after the inline theme script");
assert.ok(sheet < at(/<script type="module"/) && sheet < at(/<link rel="modulepreload"/), "the stylesheet is asked for before the scripts");

console.log(`ok - entry ${entry} (${entryBytes} bytes), ${scripts.length - 1} module before it and ${preloads.length} preloaded modules hold only the shell`);
