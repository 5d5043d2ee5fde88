#!/usr/bin/env node
// Fails when a folder under ROOT imports a folder that imports it back.
// A folder imports another when a file anywhere below it imports a file
// anywhere below the other; a folder and one inside it may use each other
// (they are one room). Imports that lead outside ROOT are not followed.
//
//   node scripts/folder_cycles.mjs --root app/src --import REGEX [--resolve root|file]
//        [--ext .h,.cpp] [--skip REGEX]
//
// --import: a regular expression (flags g and m) whose first group is the
//   imported path, e.g. '^\s*#\s*include\s*"([^"]+)"'.
// --resolve root: a path is read from ROOT first, then from the importing
//   file's folder (C++ includes); file: from the importing file's folder
//   only (ECMAScript modules, where other paths name packages).
// --skip: files (paths relative to ROOT) left out, by default tests,
//   benchmarks and fuzz targets, which may reach any layer.
import fs from "node:fs";
import path from "node:path";

// As written, or as a module path that leaves out its extension.
const FILE_SUFFIXES = ["", ".ts", ".tsx", ".js", ".jsx", ".mjs"];

function parseArgs(argv) {
  const options = { resolve: "root", ext: ".h,.hpp,.cpp,.cc", skip: "(^|/)(tests|bench|fuzz)/" };
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, "");
    if (!["root", "import", "resolve", "ext", "skip"].includes(key) || argv[i + 1] === undefined) {
      throw new Error(`unknown or incomplete option ${argv[i]}`);
    }
    options[key] = argv[i + 1];
  }
  if (!options.root || !options.import) throw new Error("--root and --import are required");
  if (!["root", "file"].includes(options.resolve)) throw new Error("--resolve is root or file");
  return options;
}

function listFiles(root, extensions, skip) {
  const found = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(path.join(root, dir), { withFileTypes: true })) {
      const rel = dir ? `${dir}/${entry.name}` : entry.name;
      if (entry.isDirectory()) walk(rel);
      else if (extensions.some((e) => entry.name.endsWith(e)) && !skip.test(rel)) found.push(rel);
    }
  };
  walk("");
  return found.sort();
}

// The folder (relative to ROOT) that an imported path lands in, or null
// when it leads outside ROOT or to nothing there.
function importedFolder(root, fromFile, importPath, mode) {
  const bases = mode === "root" ? ["", path.posix.dirname(fromFile)] : [path.posix.dirname(fromFile)];
  for (const base of bases) {
    const joined = path.posix.normalize(path.posix.join(base, importPath));
    if (joined.startsWith("..") || path.posix.isAbsolute(joined)) continue;
    const full = path.join(root, joined);
    const isFile = (p) => fs.existsSync(p) && fs.statSync(p).isFile();
    // A folder stands for its index module.
    if (fs.existsSync(full) && fs.statSync(full).isDirectory()) return joined;
    if (FILE_SUFFIXES.some((s) => isFile(full + s))) return path.posix.dirname(joined);
  }
  return null;
}

// The folder and every folder above it, below ROOT.
function foldersOf(folder) {
  if (folder === "." || folder === "") return [];
  const parts = folder.split("/");
  return parts.map((_, i) => parts.slice(0, i + 1).join("/"));
}

const nested = (a, b) => a === b || a.startsWith(`${b}/`) || b.startsWith(`${a}/`);

function findCycles(options) {
  const root = options.root;
  const pattern = new RegExp(options.import, "gm");
  const files = listFiles(root, options.ext.split(","), new RegExp(options.skip));
  // edges.get(a).get(b): the first import that makes folder a use folder b.
  const edges = new Map();
  for (const file of files) {
    const text = fs.readFileSync(path.join(root, file), "utf8");
    for (const match of text.matchAll(pattern)) {
      const target = importedFolder(root, file, match[1], options.resolve);
      if (target === null) continue;
      for (const a of foldersOf(path.posix.dirname(file))) {
        for (const b of foldersOf(target)) {
          if (nested(a, b)) continue;
          if (!edges.has(a)) edges.set(a, new Map());
          if (!edges.get(a).has(b)) edges.get(a).set(b, `${file} imports "${match[1]}"`);
        }
      }
    }
  }
  const cycles = [];
  for (const [a, targets] of edges) {
    for (const [b, why] of targets) {
      const back = edges.get(b)?.get(a);
      if (back && a < b) cycles.push({ a, b, forth: why, back });
    }
  }
  return cycles.sort((x, y) => (x.a + x.b).localeCompare(y.a + y.b));
}

try {
  const options = parseArgs(process.argv.slice(2));
  const cycles = findCycles(options);
  for (const c of cycles) {
    console.log(`${c.a} <-> ${c.b}\n  ${c.forth}\n  ${c.back}`);
  }
  if (cycles.length > 0) {
    console.log(`${cycles.length} pair(s) of folders under ${options.root} import each other`);
    process.exit(1);
  }
  console.log(`no folder under ${options.root} imports one that imports it back`);
} catch (error) {
  console.error(`folder_cycles: ${error.message}`);
  process.exit(2);
}
