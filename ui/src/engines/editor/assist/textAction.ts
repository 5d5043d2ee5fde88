// A side-chat text action on the document: the saved selection's text goes
// to the model, and the answer replaces exactly that range.
import { $getSelection, type LexicalEditor } from "lexical";

import { runTextAction } from "../../../ai/helpers";
import type { TextAction } from "../../../services/shellChat";
import { boundRewrite } from "./modelOutput";
import { $replaceSavedRange, $selectionPlainText, type SavedSelection } from "./selectionText";

export const TEXT_ACTION_FAILED_LOG = "AI action failed:";

/**
 * `savedSelection` is read twice: for the text to send, and again when the
 * answer arrives, since the user may have selected elsewhere meanwhile (the
 * range is then replaced only if it still holds the text that was sent).
 * Resolves true when the document was changed.
 */
export async function applyTextActionTo(editor: LexicalEditor, savedSelection: () => SavedSelection | null, kind: TextAction): Promise<boolean> {
  try {
    const saved = savedSelection();
    let text = saved && saved.text.trim() !== "" ? saved.text : "";
    if (text === "") text = editor.getEditorState().read(() => $selectionPlainText($getSelection()));
    if (text === "") return false;

    const result = boundRewrite(await runTextAction(kind, text));
    if (result === "" || result === text) return false;

    const target = savedSelection();
    if (!target) return false;
    let failure: unknown = null;
    editor.update(
      () => {
        try {
          $replaceSavedRange(target, text, result);
        } catch (err) {
          failure = err;
        }
      },
      { discrete: true },
    );
    if (failure !== null) throw failure;
    return true;
  } catch (err) {
    console.error(TEXT_ACTION_FAILED_LOG, err);
    return false;
  }
}
