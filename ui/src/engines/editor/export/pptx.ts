// The slides writer: a title slide, then one slide per group of items. The
// presentation library loads only when the first slides export is made.
import { innerTitle } from "./fileName";
import type { ExportBlock, ExportOptions } from "../exportModel/model";
import { type FetchBytes, type PictureRenderers, dataUrlOf, drawPictures, fetchBytes, readPicture } from "./pictures";
import { type SlideItem, documentSlides } from "./slideItems";

type Slide = ReturnType<InstanceType<typeof import("pptxgenjs").default>["addSlide"]>;

interface Frame {
  x: number;
  y: number;
  w: number;
  h: number;
}

async function pictureData(src: string, fetcher: FetchBytes): Promise<string | null> {
  if (src.startsWith("data:image/png;base64,")) return src;
  const picture = await readPicture(src, fetcher);
  return picture ? dataUrlOf(picture) : null;
}

async function drawFilling(slide: Slide, item: SlideItem, area: Frame, fetcher: FetchBytes): Promise<void> {
  switch (item.kind) {
    case "list":
      slide.addText(
        item.items.map((line) => ({
          text: line.text,
          options: {
            // A further paragraph of an item stands under its text, without a marker of its own.
            bullet: line.marker ? (line.ordered ? { type: "number" as const } : true) : false,
            indentLevel: Math.min(line.level, 8),
            breakLine: true,
          },
        })),
        // A long list shrinks to the slide rather than running off it.
        { ...area, fontSize: 16, color: "27272a", valign: "top", fit: "shrink" },
      );
      return;
    case "table":
      slide.addTable(
        item.rows.map((row) => row.map((text) => ({ text }))),
        { x: area.x, y: area.y, w: area.w, fontSize: 12, color: "27272a", border: { type: "solid", pt: 0.5, color: "cccccc" } },
      );
      return;
    case "code":
      slide.addText(item.code, { ...area, fontFace: "Courier New", fontSize: 12, color: "1e1e1e", fill: { color: "f4f4f5" }, valign: "top", fit: "shrink" });
      return;
    case "image": {
      const data = await pictureData(item.src, fetcher);
      // A caption takes the bottom of the area, under the picture.
      const captionH = item.caption ? 0.4 : 0;
      const picture = { ...area, h: area.h - captionH };
      if (data) slide.addImage({ data, ...picture, sizing: { type: "contain", w: picture.w, h: picture.h } });
      if (item.caption) slide.addText(item.caption, { x: area.x, y: area.y + picture.h, w: area.w, h: captionH, fontSize: 12, italic: true, color: "555555", align: "center" });
      return;
    }
    case "rule":
      slide.addShape("line", { x: area.x, y: area.y + area.h / 2, w: area.w, h: 0, line: { color: "cccccc", width: 1 } });
      return;
    default:
      return;
  }
}

function drawText(slide: Slide, items: SlideItem[], area: Frame): void {
  const pieces: Array<{ text: string; options: Record<string, unknown> }> = [];
  items.forEach((item, i) => {
    const last = i === items.length - 1;
    const spacing = last ? {} : { paraSpaceAfter: 8 };
    if (item.kind === "heading") {
      const fontSize = item.level === 2 ? 20 : item.level === 3 ? 16 : 18;
      pieces.push({ text: item.text, options: { bold: true, fontSize, breakLine: true, ...spacing } });
    } else if (item.kind === "paragraph") {
      const runs = item.runs && item.runs.length > 0 ? item.runs : [{ text: item.text }];
      runs.forEach((run, r) => {
        const options: Record<string, unknown> = { fontSize: 16 };
        if ("bold" in run && run.bold) options.bold = true;
        if ("italic" in run && run.italic) options.italic = true;
        if ("link" in run && run.link) options.hyperlink = { url: run.link };
        if (r === runs.length - 1) Object.assign(options, { breakLine: true }, spacing);
        pieces.push({ text: run.text, options });
      });
    }
  });
  if (pieces.length > 0) slide.addText(pieces, { ...area, color: "27272a", valign: "top", fit: "shrink" });
}

export async function writeSlides(
  title: string,
  blocks: readonly ExportBlock[],
  options: ExportOptions,
  renderers: PictureRenderers,
  fetcher: FetchBytes = fetchBytes,
): Promise<Uint8Array> {
  const { default: PptxGenJS } = await import("pptxgenjs");
  const wide = options.orientation === "landscape";
  const width = wide ? 13.333 : 10;
  const height = wide ? 7.5 : 6.25;
  const pptx = new PptxGenJS();
  pptx.defineLayout({ name: "LUMRA", width, height });
  pptx.layout = "LUMRA";
  pptx.title = innerTitle(title);
  pptx.subject = "Exported from LUMRA AI";

  const cover = pptx.addSlide();
  cover.background = { color: "0a0e14" };
  cover.addText(innerTitle(title), { x: 0.5, y: 2.25, w: "90%", h: 1.5, fontSize: 40, bold: true, color: "f4f4f5", align: "center", valign: "middle" });
  cover.addText("LUMRA AI", { x: 0.5, y: 5.5, w: "90%", h: 0.4, fontSize: 12, color: "a1a1aa", align: "center" });

  const drawn = await drawPictures(blocks, renderers);
  for (const group of documentSlides(blocks, drawn)) {
    const slide = pptx.addSlide();
    slide.background = { color: "ffffff" };
    const contentW = width - 1.2;
    // Only a heading that opens the slide is its title: one further down stays where it stands, so the words keep their order.
    const heading = group[0]?.kind === "heading" ? group[0] : undefined;
    if (heading) {
      const fontSize = heading.level === 1 ? 26 : heading.level === 2 ? 22 : 18;
      slide.addText(heading.text, { x: 0.6, y: 0.4, w: contentW, h: 0.55, fontSize, bold: true, color: "0a0e14", valign: "middle" });
    }
    const top = heading ? 1.05 : 0.4;
    const area = { x: 0.6, y: top, w: contentW, h: height - 0.6 - top };
    const filling = group.find((i) => i.kind !== "heading" && i.kind !== "paragraph");
    if (filling) await drawFilling(slide, filling, area, fetcher);
    else drawText(slide, group.filter((i) => i !== heading), area);
  }
  return (await pptx.write({ outputType: "uint8array" })) as Uint8Array;
}
