// Choosing a file: the bytes go to save_image and the block
// keeps the saved id and path; when saving fails the picture stays inline.
import { api } from "../../../../api";
import type { JsonObject } from "../../format/json";
import { base64OfDataUrl, extensionOf } from "./picture";

type SaveImage = (image: { bytesBase64: string; extension: string }) => Promise<unknown>;

function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === "string" ? resolve(reader.result) : reject(new Error("no data URL")));
    reader.onerror = () => reject(reader.error ?? new Error("read failed"));
    reader.readAsDataURL(file);
  });
}

/** The payload fields a chosen file gives, or null when the file could not be read. */
export async function storePicture(file: File, save: SaveImage = api.saveImage): Promise<JsonObject | null> {
  let dataUrl: string;
  try {
    dataUrl = await readAsDataUrl(file);
  } catch (error) {
    console.error("Image: the file could not be read", error);
    return null;
  }
  const bytesBase64 = base64OfDataUrl(dataUrl);
  if (bytesBase64 === null) {
    console.error("Image: the file's data URL has no comma");
    return null;
  }
  try {
    const saved = (await save({ bytesBase64, extension: extensionOf(file.name) })) as { id?: unknown; path?: unknown } | null;
    if (typeof saved?.id !== "string" || typeof saved.path !== "string") throw new Error("save_image answered no id and path");
    return { path: saved.path, src: saved.id, alt: file.name };
  } catch (error) {
    console.warn("Image: save_image failed, the picture is kept inline", error);
    return { path: null, src: dataUrl, alt: file.name };
  }
}
