// DOCX to HTML: the package checked against the bounds, then converted by
// the DOCX converter. Runs in the preview's worker (or in the page where
// workers are missing, as in unit tests); the HTML is sanitised by the page.
import { checkedDocxPackage, DOCX_LIMITS, type DocxLimits } from "./docxPackage";

export interface DocxConverter {
  convertToHtml(input: { arrayBuffer: ArrayBuffer }): Promise<{ value: string }>;
}

export async function convertDocx(bytes: Uint8Array, converter: DocxConverter, limits: DocxLimits = DOCX_LIMITS): Promise<string> {
  const checked = await checkedDocxPackage(bytes, limits);
  const buffer = checked.buffer.slice(checked.byteOffset, checked.byteOffset + checked.byteLength) as ArrayBuffer;
  const { value } = await converter.convertToHtml({ arrayBuffer: buffer });
  return value;
}
