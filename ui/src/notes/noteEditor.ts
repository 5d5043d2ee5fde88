// The note editor, made once per page and reused for every note. Loading a
// note never counts as an edit (no update is emitted), so it never arms the
// autosave; links are never followed inside the page.
import { Placeholder } from "@tiptap/extensions";
import { useEditor, type Editor } from "@tiptap/react";
import StarterKit from "@tiptap/starter-kit";
import { useRef } from "react";

import { openExternalUrl } from "../api";

// Only web and mail addresses become links; anything else (javascript:,
// data:, file:) is refused when a link is set, pasted or parsed.
export function isAllowedLinkUri(url: string): boolean {
  return /^(https?:\/\/|mailto:)/i.test(url.trim());
}

export interface NoteEditorEvents {
  onChange: () => void;
  onSelection: (text: string | null) => void;
}

export function useNoteEditor(events: NoteEditorEvents): Editor | null {
  const ref = useRef(events);
  ref.current = events;
  return useEditor({
    extensions: [
      StarterKit.configure({
        heading: { levels: [1, 2, 3] },
        codeBlock: false,
        link: {
          openOnClick: false,
          autolink: true,
          defaultProtocol: "https",
          isAllowedUri: (url, ctx) => ctx.defaultValidate(url) && isAllowedLinkUri(url.includes(":") ? url : `https://${url}`),
        },
      }),
      Placeholder.configure({ placeholder: "Start writing... or press / for blocks" }),
    ],
    content: "",
    autofocus: "end",
    editable: true,
    editorProps: {
      attributes: { class: "notes-editor__content ds-prose", "aria-label": "Note text" },
      handleDOMEvents: {
        click: (_view, event) => {
          const link = (event.target as HTMLElement | null)?.closest?.("a[href]");
          if (!link) return false;
          event.preventDefault();
          openExternalUrl(link.getAttribute("href"));
          return true;
        },
      },
    },
    onUpdate: () => ref.current.onChange(),
    onSelectionUpdate: ({ editor }) => {
      const { from, to, empty } = editor.state.selection;
      if (empty) {
        if (editor.isFocused) ref.current.onSelection(null);
        return;
      }
      const text = editor.state.doc.textBetween(from, to, "\n").trim();
      if (text !== "") ref.current.onSelection(text);
    },
  });
}

/** The editor's text for the side chat: blocks apart by a blank line. */
export function editorPlainText(editor: Editor | null): string {
  return editor && !editor.isDestroyed ? editor.getText({ blockSeparator: "\n\n" }) : "";
}
