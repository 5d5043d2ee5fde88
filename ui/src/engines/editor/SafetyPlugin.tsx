// Paste and links. Clipboard HTML goes through the document importer (the
// same rules as an opened document: nothing runs, unsafe addresses drop);
// the editor's own clipboard JSON goes through the same address check; a
// link that reaches the tree by any other way with an unsafe address is
// undone to its text.
import { $insertGeneratedNodes, $generateNodesFromSerializedNodes, type BaseSerializedNode } from "@lexical/clipboard";
import { $isLinkNode, LinkNode } from "@lexical/link";
import { useLexicalComposerContext } from "@lexical/react/LexicalComposerContext";
import { mergeRegister } from "@lexical/utils";
import { $getSelection, $isRangeSelection, COMMAND_PRIORITY_HIGH, PASTE_COMMAND, type LexicalEditor } from "lexical";
import { useEffect } from "react";

import { htmlToNodes } from "./convert/importHtml";
import { isObject } from "./format/json";
import { isSafeLinkUrl } from "./format/links";
import { sanitizeNodes } from "./format/sanitize";

const LEXICAL_CLIPBOARD = "application/x-lexical-editor";
// A pasted document larger than this is taken as plain text.
const MAX_PASTE_BYTES = 8 * 1024 * 1024;

/** The nodes a paste inserts, as JSON; null leaves the paste to plain text. */
export function pastedNodes(data: { getData(type: string): string }): unknown[] | null {
  const own = data.getData(LEXICAL_CLIPBOARD);
  if (own !== "" && own.length <= MAX_PASTE_BYTES) {
    try {
      const parsed: unknown = JSON.parse(own);
      if (isObject(parsed) && Array.isArray(parsed.nodes)) return sanitizeNodes(parsed.nodes);
    } catch {
      // Not ours after all: read the other forms.
    }
  }
  const html = data.getData("text/html");
  if (html !== "" && html.length <= MAX_PASTE_BYTES) return sanitizeNodes(htmlToNodes(html).flat());
  return null;
}

/** Undoes any link with an unsafe address to its text, however it got into the tree. */
export function registerLinkCheck(editor: LexicalEditor): () => void {
  return editor.registerNodeTransform(LinkNode, (link) => {
    if (!$isLinkNode(link) || isSafeLinkUrl(link.getURL())) return;
    for (const child of link.getChildren()) link.insertBefore(child);
    link.remove();
  });
}

export function SafetyPlugin() {
  const [editor] = useLexicalComposerContext();
  useEffect(
    () =>
      mergeRegister(
        editor.registerCommand(
          PASTE_COMMAND,
          (event) => {
            const data = "clipboardData" in event ? event.clipboardData : null;
            if (!data) return false;
            // A block's own field takes its paste as text.
            const target = event.target;
            if (target instanceof Element && target.closest("input, textarea, select")) return false;
            const nodes = pastedNodes(data);
            if (nodes === null) return false;
            event.preventDefault();
            editor.update(() => {
              const selection = $getSelection();
              if (selection === null) return;
              try {
                $insertGeneratedNodes(editor, $generateNodesFromSerializedNodes(nodes as BaseSerializedNode[]), selection);
              } catch {
                // A node type this editor does not know: keep the words.
                if ($isRangeSelection(selection)) selection.insertRawText(data.getData("text/plain"));
              }
            });
            return true;
          },
          COMMAND_PRIORITY_HIGH,
        ),
        registerLinkCheck(editor),
      ),
    [editor],
  );
  return null;
}
