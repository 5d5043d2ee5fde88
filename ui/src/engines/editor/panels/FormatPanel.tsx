// The Format panel: text styles for the selected blocks, and lists.
import { INSERT_ORDERED_LIST_COMMAND, INSERT_UNORDERED_LIST_COMMAND, REMOVE_LIST_COMMAND } from "@lexical/list";
import { useLexicalComposerContext } from "@lexical/react/LexicalComposerContext";

import { setBlockType, type BlockTypeChoice } from "../toolbar/selectionFormat";
import { PanelButton } from "./PanelButton";

const STYLES: [BlockTypeChoice, string][] = [
  ["h1", "Heading 1"],
  ["h2", "Heading 2"],
  ["h3", "Heading 3"],
  ["quote", "Quote"],
  ["p", "Paragraph"],
];

export function FormatPanel() {
  const [editor] = useLexicalComposerContext();
  return (
    <>
      <section className="lumrae-panel-section">
        <span className="lumrae-panel-label">Text style</span>
        <div className="lumrae-panel-tiles">
          {STYLES.map(([type, label]) => (
            <PanelButton key={type} onPress={() => setBlockType(editor, type)}>
              {label}
            </PanelButton>
          ))}
        </div>
      </section>
      <section className="lumrae-panel-section">
        <span className="lumrae-panel-label">Lists</span>
        <div className="lumrae-panel-tiles">
          <PanelButton onPress={() => editor.dispatchCommand(INSERT_UNORDERED_LIST_COMMAND, undefined)}>• Bulleted list</PanelButton>
          <PanelButton onPress={() => editor.dispatchCommand(INSERT_ORDERED_LIST_COMMAND, undefined)}>1. Numbered list</PanelButton>
          <PanelButton onPress={() => editor.dispatchCommand(REMOVE_LIST_COMMAND, undefined)}>Remove list</PanelButton>
        </div>
      </section>
    </>
  );
}
