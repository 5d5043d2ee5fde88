// A value read from the editor state, read again after every editor update.
import { useLexicalComposerContext } from "@lexical/react/LexicalComposerContext";
import { useEffect, useState } from "react";

export function useEditorRead<T>(read: () => T): T {
  const [editor] = useLexicalComposerContext();
  const [value, setValue] = useState<T>(() => editor.getEditorState().read(read));
  useEffect(() => {
    setValue(editor.getEditorState().read(read));
    return editor.registerUpdateListener(({ editorState }) => setValue(editorState.read(read)));
    // `read` is a module-level reader; the editor alone decides.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editor]);
  return value;
}
