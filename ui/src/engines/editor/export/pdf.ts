// The PDF writer: the document definition handed to the PDF library, which
// with its fonts loads only when the first PDF is made.
import { FACE_FAMILIES } from "./fonts/faces";
import { FallbackFonts, type LoadedFace } from "./fonts/fallback";
import { type ScriptContext, applyScripts } from "./fonts/pdfScripts";
import type { Measure } from "./fonts/rtlLines";
import { fontCoverage } from "./fonts/sfnt";
import type { ExportBlock, ExportOptions, ExportPageGroup } from "../exportModel/model";
import { type PdfNode, pdfDefinition } from "./pdfDefinition";
import { type FetchBytes, type PictureRenderers, dataUrlOf, drawPictures, fetchBytes, readPicture } from "./pictures";

type PdfMake = typeof import("pdfmake/build/pdfmake").default;

interface Writer {
  pdfMake: PdfMake;
  scripts: ScriptContext;
  measurer: Measurer | undefined;
  registered: Set<string>;
}

let writer: Promise<Writer> | null = null;

function bytesOfBase64(base64: string): Uint8Array {
  return Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
}

function loadWriter(): Promise<Writer> {
  writer ??= (async () => {
    const [{ default: pdfMake }, { default: vfs }, { default: courier }] = await Promise.all([
      import("pdfmake/build/pdfmake"),
      import("pdfmake/build/vfs_fonts"),
      import("pdfmake/build/standard-fonts/Courier"),
    ]);
    pdfMake.addVirtualFileSystem(vfs);
    pdfMake.addFontContainer(courier);
    // Everything a PDF shows is in its definition: the writer fetches no address named in it.
    pdfMake.setUrlAccessPolicy(() => false);
    const scripts: ScriptContext = {
      base: await fontCoverage(bytesOfBase64(vfs["Roboto-Regular.ttf"])),
      fallback: new FallbackFonts(FACE_FAMILIES),
      loadBidi: async () => (await import("bidi-js")).default(),
    };
    return { pdfMake, scripts, measurer: await textMeasurer(pdfMake, vfs), registered: new Set<string>() };
  })();
  // A failed load may be retried by the next export.
  writer.catch(() => (writer = null));
  return writer;
}

// The writer's own drawing document (the one an empty PDF is drawn on)
// measures text exactly as the writer will draw it: same fonts, shaping and
// kerning.
interface MeasuringDocument {
  registerFont(name: string, src: Uint8Array): void;
  font(name: string): MeasuringDocument;
  fontSize(size: number): MeasuringDocument;
  widthOfString(text: string): number;
}

type Measurer = (fallback: FallbackFonts) => Measure;

async function textMeasurer(pdfMake: PdfMake, vfs: Record<string, string>): Promise<Measurer | undefined> {
  let doc: MeasuringDocument;
  try {
    doc = (await pdfMake.createPdf({ content: [{ text: "" }] }).getStream()) as unknown as MeasuringDocument;
  } catch {
    // Without a measurer, right-to-left paragraphs are laid out by the writer alone.
    return undefined;
  }
  const roboto = ["Roboto-Regular", "Roboto-Medium", "Roboto-Italic", "Roboto-MediumItalic"];
  for (const name of roboto) doc.registerFont(name, bytesOfBase64(vfs[`${name}.ttf`]));
  const known = new Set<string>(["Courier"]);
  return (fallback) => (text, font, size, bold, italics) => {
    let name = font === undefined || font === "Roboto" ? roboto[(bold ? 1 : 0) + (italics ? 2 : 0)] : font;
    if (!roboto.includes(name) && !known.has(name)) {
      const face = fallback.loadedFace(name);
      if (face) {
        doc.registerFont(name, face.bytes);
        known.add(name);
      } else name = roboto[0];
    }
    return doc.font(name).fontSize(size).widthOfString(text);
  };
}

// Each fallback face is given to the writer once, in all four styles (the slices have one weight).
function register(w: Writer, faces: readonly LoadedFace[]): void {
  for (const face of faces) {
    if (w.registered.has(face.name)) continue;
    const file = `${face.name}.woff`;
    w.pdfMake.addVirtualFileSystem({ [file]: { data: face.bytes as unknown as string, encoding: "binary" } });
    w.pdfMake.addFonts({ [face.name]: { normal: file, bold: file, italics: file, bolditalics: file } });
    w.registered.add(face.name);
  }
}



function collectImages(blocks: readonly ExportBlock[], out: Extract<ExportBlock, { type: "image" }>[]): void {
  for (const b of blocks) {
    if (b.type === "image") out.push(b);
    else if (b.type === "bulletList" || b.type === "orderedList") for (const item of b.children) collectImages(item.children, out);
    else if ("children" in b && b.children) collectImages(b.children as ExportBlock[], out);
  }
}

export interface PdfInputs {
  renderers: PictureRenderers;
  fetcher?: FetchBytes;
  /** Uncompressed page content, for reading the file back. */
  uncompressed?: boolean;
  /** Where the fallback fonts come from; the shipped ones by default. */
  fallback?: FallbackFonts;
}

export async function pdfDocumentDefinition(
  title: string,
  groups: readonly ExportPageGroup[],
  options: ExportOptions,
  inputs: PdfInputs,
): Promise<PdfNode> {
  const blocks = groups.flatMap((g) => g.nodes);
  const drawn = await drawPictures(blocks, inputs.renderers);
  const imageBlocks: Extract<ExportBlock, { type: "image" }>[] = [];
  collectImages(blocks, imageBlocks);
  const images = new Map<ExportBlock, string | null>();
  for (const b of imageBlocks) {
    const picture = await readPicture(b.src, inputs.fetcher ?? fetchBytes);
    // The PDF library embeds only PNG and JPEG.
    images.set(b, picture && (picture.type === "png" || picture.type === "jpg") ? dataUrlOf(picture) : null);
  }
  const definition = pdfDefinition(title, groups, options, { drawn, images });
  if (inputs.uncompressed) definition.compress = false;
  return definition;
}

export async function writePdf(
  title: string,
  groups: readonly ExportPageGroup[],
  options: ExportOptions,
  inputs: PdfInputs,
): Promise<Uint8Array> {
  const [w, definition] = await Promise.all([loadWriter(), pdfDocumentDefinition(title, groups, options, inputs)]);
  const fallback = inputs.fallback ?? w.scripts.fallback;
  const scripts: ScriptContext = { ...w.scripts, fallback, measure: w.measurer?.(fallback) };
  register(w, await applyScripts(definition, scripts));
  return new Uint8Array(await w.pdfMake.createPdf(definition).getBuffer());
}
