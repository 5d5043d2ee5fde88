// The editor's key hints, read from the shared helper: "⌘Z" on macOS,
// "Ctrl+Z" elsewhere.
import { keyHint, onMac } from "../../../components/keyHint";

export interface EditorHints {
  undo: string;
  redo: string;
  zoomOut: string;
  zoomIn: string;
  find: string;
}

export function editorHints(mac: boolean = onMac()): EditorHints {
  return {
    undo: keyHint("Mod+Z", mac),
    redo: keyHint("Mod+Shift+Z", mac),
    zoomOut: keyHint("Mod+−", mac),
    // "+" cannot be written through the helper's "+"-separated form.
    zoomIn: `${keyHint("Mod", mac)}${mac ? "" : "+"}+`,
    find: keyHint("Mod+F", mac),
  };
}
