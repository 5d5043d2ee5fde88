// A value read from the editor state, read again after every editor update.
import { useLexicalComposerContext } from "@lexical/react/LexicalComposerContext";
import type { UpdateListenerPayload } from "lexical";
import { useEffect, useState } from "react";

/**
 * `same` tells a new value that changes nothing from the old, so a reader
 * whose value rarely changes is not drawn again at every key. `mayChange`
 * tells an update that cannot change the value from what it marked dirty,
 * so a reader that walks the document is not run at every key either.
 */
export function useEditorRead<T>(read: () => T, same?: (a: T, b: T) => boolean, mayChange?: (update: UpdateListenerPayload) => boolean): T {
  const [editor] = useLexicalComposerContext();
  const [value, setValue] = useState<T>(() => editor.getEditorState().read(read));
  useEffect(() => {
    const update = (next: T) => setValue((old) => (same && same(old, next) ? old : next));
    update(editor.getEditorState().read(read));
    return editor.registerUpdateListener((payload) => {
      if (!mayChange || mayChange(payload)) update(payload.editorState.read(read));
    });
    // `read`, `same` and `mayChange` are module-level functions (or made once); the editor alone decides.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor]);
  return value;
}
