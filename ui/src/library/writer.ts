// The library's one save loop, at module level: a navigation reset
// remounts the page, and two loops could land an older list last.
import { callBackend } from "../api";
import { createSaveWriter } from "../services/saveWriter";

export const LIBRARY_KEY = "library";

export const libraryWriter = createSaveWriter<unknown[]>({
  commands: { update: (_key, items) => callBackend("save_library_items", { items }) },
  onError: (_key, err) => console.error("Failed to save library:", err),
});
