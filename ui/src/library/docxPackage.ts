// A DOCX file is a ZIP package of XML parts; its declared sizes prove
// nothing, and a few hundred kilobytes can unpack to gigabytes or hold
// hundreds of thousands of paragraphs. Every part is inflated here with a
// running count and stopped at the bound; the XML parts are counted
// (paragraphs, elements, nesting) before anything converts them. What goes
// on to the converter is a stored copy of exactly the parts checked.
import JSZip from "jszip";

export interface DocxLimits {
  entries: number;
  uncompressedBytes: number;
  paragraphs: number;
  elements: number;
  depth: number;
}

const MIB = 1024 * 1024;

export const DOCX_LIMITS: DocxLimits = {
  entries: 10_000,
  uncompressedBytes: 100 * MIB,
  paragraphs: 20_000,
  elements: 400_000,
  depth: 200,
};

const n = (v: number) => v.toLocaleString("en-US");

export const docxBoundMessages = {
  entries: (l: DocxLimits) => `This document holds more than ${n(l.entries)} parts, too many to preview.`,
  uncompressedBytes: (l: DocxLimits) => `This document unpacks to more than ${n(l.uncompressedBytes / MIB)} MB, too large to preview.`,
  paragraphs: (l: DocxLimits) => `This document has more than ${n(l.paragraphs)} paragraphs, too many to preview.`,
  elements: (l: DocxLimits) => `This document holds more than ${n(l.elements)} elements, too many to preview.`,
  depth: (l: DocxLimits) => `This document is nested more than ${n(l.depth)} levels deep, too deep to preview.`,
};

export const NOT_A_DOCX = "This file is not a DOCX document (it is not a ZIP package).";
export const DAMAGED_DOCX = "This DOCX file is damaged: a part does not unpack as its package says.";

/** A bound the file went past; its message names the bound. */
export class DocxBoundError extends Error {}

function bound(kind: keyof typeof docxBoundMessages, limits: DocxLimits): DocxBoundError {
  return new DocxBoundError(docxBoundMessages[kind](limits));
}

// JSZip's chunked reader of one entry (left out of its published types).
interface PartStream {
  on(event: "data", fn: (chunk: Uint8Array) => void): PartStream;
  on(event: "error", fn: (err: Error) => void): PartStream;
  on(event: "end", fn: () => void): PartStream;
  pause(): void;
  resume(): void;
}

/** One part's bytes, inflated chunk by chunk, stopped as soon as the running total passes the bound. */
function inflatePart(file: JSZip.JSZipObject, budget: { left: number }, limits: DocxLimits): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    const chunks: Uint8Array[] = [];
    let size = 0;
    let done = false;
    const stream = (file as unknown as { internalStream(type: "uint8array"): PartStream }).internalStream("uint8array");
    stream
      .on("data", (chunk: Uint8Array) => {
        if (done) return;
        size += chunk.length;
        budget.left -= chunk.length;
        if (budget.left < 0) {
          done = true;
          stream.pause();
          reject(bound("uncompressedBytes", limits));
          return;
        }
        chunks.push(chunk);
      })
      .on("error", () => {
        if (done) return;
        done = true;
        reject(new Error(DAMAGED_DOCX));
      })
      .on("end", () => {
        if (done) return;
        done = true;
        const out = new Uint8Array(size);
        let at = 0;
        for (const c of chunks) {
          out.set(c, at);
          at += c.length;
        }
        resolve(out);
      })
      .resume();
  });
}

export interface XmlCounts {
  paragraphs: number;
  elements: number;
  depth: number;
}

const LT = 0x3c;
const GT = 0x3e;
const SLASH = 0x2f;
const QUOTE = 0x22;
const APOS = 0x27;
const BANG = 0x21;
const QUESTION = 0x3f;
const COLON = 0x3a;

const isNameEnd = (b: number) => b === GT || b === SLASH || b <= 0x20;

/**
 * Counts the elements of an XML text, its paragraphs (elements named "p" in
 * any namespace: WordprocessingML's and DrawingML's) and its deepest
 * nesting, stopping as soon as a count passes its bound. Markup only: text
 * and attribute values are skipped, comments and declarations are not
 * elements. Counts start from `before` (the parts read earlier).
 */
export function countXml(bytes: Uint8Array, limits: DocxLimits, before: XmlCounts = { paragraphs: 0, elements: 0, depth: 0 }): XmlCounts {
  const counts: XmlCounts = { paragraphs: before.paragraphs, elements: before.elements, depth: 0 };
  let depth = 0;
  let i = bytes.indexOf(LT);
  while (i !== -1 && i < bytes.length) {
    const next = bytes[i + 1];
    if (next === SLASH) {
      depth = Math.max(0, depth - 1);
      i = bytes.indexOf(GT, i);
    } else if (next === BANG || next === QUESTION) {
      // A comment, CDATA or declaration: its end is what matters, not its insides.
      const close = next === BANG && bytes[i + 2] === 0x2d ? "-->" : next === BANG && bytes[i + 2] === 0x5b ? "]]>" : next === QUESTION ? "?>" : ">";
      i = indexOfText(bytes, close, i + 2);
      if (i !== -1) i += close.length - 1;
    } else {
      counts.elements++;
      // The local name: after the last ":" of the name.
      let nameStart = i + 1;
      let j = i + 1;
      while (j < bytes.length && !isNameEnd(bytes[j])) {
        if (bytes[j] === COLON) nameStart = j + 1;
        j++;
      }
      if (j - nameStart === 1 && bytes[nameStart] === 0x70) counts.paragraphs++;
      // The end of the tag, past attribute values (which may hold ">").
      let quote = 0;
      while (j < bytes.length && (quote !== 0 || bytes[j] !== GT)) {
        const b = bytes[j];
        if (quote !== 0) {
          if (b === quote) quote = 0;
        } else if (b === QUOTE || b === APOS) quote = b;
        j++;
      }
      const selfClosing = bytes[j - 1] === SLASH;
      if (!selfClosing) {
        depth++;
        if (depth > counts.depth) counts.depth = depth;
      }
      if (counts.elements > limits.elements) throw bound("elements", limits);
      if (counts.paragraphs > limits.paragraphs) throw bound("paragraphs", limits);
      if (counts.depth > limits.depth) throw bound("depth", limits);
      i = j;
    }
    if (i === -1) break;
    i = bytes.indexOf(LT, i + 1);
  }
  return counts;
}

function indexOfText(bytes: Uint8Array, text: string, from: number): number {
  const first = text.charCodeAt(0);
  for (let i = bytes.indexOf(first, from); i !== -1; i = bytes.indexOf(first, i + 1)) {
    let k = 1;
    while (k < text.length && bytes[i + k] === text.charCodeAt(k)) k++;
    if (k === text.length) return i;
  }
  return -1;
}

const isXmlPart = (name: string) => /\.(xml|rels)$/i.test(name);

// The size the package's directory gives a part (JSZip keeps it on the entry, outside its published types).
function declaredSize(file: JSZip.JSZipObject): number {
  const size = (file as unknown as { _data?: { uncompressedSize?: unknown } })._data?.uncompressedSize;
  return typeof size === "number" && size > 0 ? size : 0;
}

/**
 * Checks a DOCX package against the bounds and answers an uncompressed copy
 * of it holding the checked parts. The counts of the XML parts add up over
 * the whole package: footnotes and headers are converted too.
 */
export async function checkedDocxPackage(bytes: Uint8Array, limits: DocxLimits = DOCX_LIMITS): Promise<Uint8Array> {
  let zip: JSZip;
  try {
    zip = await JSZip.loadAsync(bytes);
  } catch {
    throw new Error(NOT_A_DOCX);
  }
  const files = Object.values(zip.files).filter((f) => !f.dir);
  if (files.length > limits.entries) throw bound("entries", limits);
  // What the package declares past the bound is refused before anything is
  // unpacked; a package that declares less is still counted while unpacking.
  if (files.reduce((sum, f) => sum + declaredSize(f), 0) > limits.uncompressedBytes) throw bound("uncompressedBytes", limits);

  const budget = { left: limits.uncompressedBytes };
  let counts: XmlCounts = { paragraphs: 0, elements: 0, depth: 0 };
  const checked = new JSZip();
  for (const file of files) {
    const data = await inflatePart(file, budget, limits);
    if (isXmlPart(file.name)) counts = countXml(data, limits, counts);
    checked.file(file.name, data, { binary: true, compression: "STORE", date: file.date });
  }
  return checked.generateAsync({ type: "uint8array", compression: "STORE" });
}
