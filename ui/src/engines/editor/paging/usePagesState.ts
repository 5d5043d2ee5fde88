// A value read from the editor state, read again after every editor update.
import { useLexicalComposerContext } from "@lexical/react/LexicalComposerContext";
import { useEffect, useState } from "react";

/**
 * `same` tells a new value that changes nothing from the old, so a reader
 * whose value rarely changes is not drawn again at every key.
 */
export function useEditorRead<T>(read: () => T, same?: (a: T, b: T) => boolean): T {
  const [editor] = useLexicalComposerContext();
  const [value, setValue] = useState<T>(() => editor.getEditorState().read(read));
  useEffect(() => {
    const update = (next: T) => setValue((old) => (same && same(old, next) ? old : next));
    update(editor.getEditorState().read(read));
    return editor.registerUpdateListener(({ editorState }) => update(editorState.read(read)));
    // `read` and `same` are module-level functions; the editor alone decides.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor]);
  return value;
}
