// The PDF writer: the document definition handed to the PDF library, which
// with its fonts loads only when the first PDF is made.
import type { ExportBlock, ExportOptions, ExportPageGroup } from "./model";
import { type PdfNode, pdfDefinition } from "./pdfDefinition";
import { type FetchBytes, type PictureRenderers, dataUrlOf, drawPictures, fetchBytes, readPicture } from "./pictures";

type PdfMake = typeof import("pdfmake/build/pdfmake").default;
let writer: Promise<PdfMake> | null = null;

function loadWriter(): Promise<PdfMake> {
  writer ??= (async () => {
    const [{ default: pdfMake }, { default: vfs }, { default: courier }] = await Promise.all([
      import("pdfmake/build/pdfmake"),
      import("pdfmake/build/vfs_fonts"),
      import("pdfmake/build/standard-fonts/Courier"),
    ]);
    pdfMake.addVirtualFileSystem(vfs);
    pdfMake.addFontContainer(courier);
    return pdfMake;
  })();
  // A failed load may be retried by the next export.
  writer.catch(() => (writer = null));
  return writer;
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
  const [pdfMake, definition] = await Promise.all([loadWriter(), pdfDocumentDefinition(title, groups, options, inputs)]);
  return new Uint8Array(await pdfMake.createPdf(definition).getBuffer());
}
