// The shipped fonts read from the package folder, as the page would fetch them.
import { existsSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";

import { FACE_FAMILIES } from "../faces";
import { FallbackFonts } from "../fallback";

// The interface's folder (the one with package.json), whatever depth this file sits at.
function packageDir(from: string): string {
  for (let dir = from; dir !== dirname(dir); dir = dirname(dir)) if (existsSync(join(dir, "package.json"))) return dir;
  throw new Error(`no package.json above ${from}`);
}
const uiDir = packageDir(__dirname);

export const fetched: string[] = [];

// A package linked from outside the folder (a worktree's node_modules) is
// named as the dev server names such files: its absolute path under /@fs/.
const OUTSIDE = "/@fs/";

export async function readShipped(url: string): Promise<Uint8Array> {
  fetched.push(url);
  return new Uint8Array(readFileSync(url.startsWith(OUTSIDE) ? url.slice(OUTSIDE.length - 1) : join(uiDir, url)));
}

export const shippedFonts = () => new FallbackFonts(FACE_FAMILIES, readShipped);

export const fileOf = (family: string, key: string) => FACE_FAMILIES.find((f) => f.name === family)!.files[key];
