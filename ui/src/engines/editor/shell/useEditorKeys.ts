// The editor's own keys, on the window while the top bar is shown: the
// command key (⌘ on macOS, Ctrl elsewhere) with F toggles the find panel,
// with = or + zooms in, with - zooms out and with 0 returns to 100%. The
// browser's own find and zoom are kept from these keys.
import { useEffect, useRef } from "react";

import { hasModKey } from "../../../components/keyHint";

export interface EditorKeyActions {
  toggleFind(): void;
  zoomIn(): void;
  zoomOut(): void;
  resetZoom(): void;
}

/** The action a key press asks for, or null. */
export function editorKeyAction(event: Pick<KeyboardEvent, "key" | "metaKey" | "ctrlKey" | "altKey">, mac?: boolean): keyof EditorKeyActions | null {
  if (!hasModKey(event, mac) || event.altKey) return null;
  switch (event.key) {
    case "f":
    case "F":
      return "toggleFind";
    case "=":
    case "+":
      return "zoomIn";
    case "-":
      return "zoomOut";
    case "0":
      return "resetZoom";
    default:
      return null;
  }
}

export function useEditorKeys(actions: EditorKeyActions, target: Window | undefined = typeof window === "undefined" ? undefined : window): void {
  const latest = useRef(actions);
  latest.current = actions;
  useEffect(() => {
    if (!target) return;
    const onKey = (event: KeyboardEvent) => {
      const action = editorKeyAction(event);
      if (action === null) return;
      event.preventDefault();
      latest.current[action]();
    };
    target.addEventListener("keydown", onKey);
    return () => target.removeEventListener("keydown", onKey);
  }, [target]);
}
