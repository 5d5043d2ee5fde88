// Picks one image for the chat: the native dialog and the file plugin in
// the application window, the browser's file input over the loopback bridge.
import { pickFiles } from "../api";
import { bytesToBase64 } from "../files/imageBase64";

export interface AttachedImage {
  name: string;
  base64: string;
}

export const IMAGE_FILTERS = [{ name: "Images", extensions: ["png", "jpg", "jpeg", "gif", "webp"] }];

// Null when the user chose nothing.
export async function pickImage(pick: typeof pickFiles = pickFiles): Promise<AttachedImage | null> {
  const files = await pick({ filters: IMAGE_FILTERS, multiple: false });
  const file = files?.[0];
  if (!file) return null;
  const bytes = await file.read();
  const name = (file.path ?? file.name).split(/[\\/]/).pop() || "image";
  return { name, base64: bytesToBase64(bytes) };
}
