// The Find panel: a toggle for the find bar, and the bar itself (find,
// counter, replace, Find, Replace, All, ×). While the panel is open, the
// command key with F toggles the bar and Escape hides it.
import { useLexicalComposerContext } from "@lexical/react/LexicalComposerContext";
import { useEffect, useRef } from "react";

import { hasModKey, keyHint } from "../../../components/keyHint";
import { focusEditor } from "../toolbar/focusEditor";
import { MAX_FIND_LENGTH } from "./findReplace";
import { PanelButton } from "./PanelButton";
import { useFindReplace, type FindReplaceState } from "./useFindReplace";

function statusOf(state: FindReplaceState): string {
  if (state.matchInfo) return `${state.matchInfo.index} of ${state.matchInfo.total}`;
  if (state.outcome === "no-match") return "No matches";
  if (state.outcome) return `${state.outcome.replaced} replaced`;
  return "";
}

function FindBar({ state }: { state: FindReplaceState }) {
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => field.current?.focus(), []);
  const status = statusOf(state);
  return (
    <div className="docs-find-bar" role="search" aria-label="Find and replace">
      <div className="docs-find-bar__row">
        <input
          ref={field}
          className="ds-input docs-find-bar__field"
          placeholder="Find..."
          aria-label="Find"
          maxLength={MAX_FIND_LENGTH}
          value={state.findText}
          onChange={(e) => state.setFindText(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              state.execFind();
            }
          }}
        />
        <span className="docs-find-bar__count" role="status">
          {status}
        </span>
      </div>
      <input
        className="ds-input docs-find-bar__field"
        placeholder="Replace..."
        aria-label="Replace"
        value={state.replaceText}
        onChange={(e) => state.setReplaceText(e.target.value)}
      />
      <div className="docs-find-bar__row">
        <button type="button" className="ds-btn ds-btn--sm ds-btn--outline" onClick={() => state.execFind()}>
          Find
        </button>
        <button type="button" className="ds-btn ds-btn--sm ds-btn--outline" onClick={() => state.execReplace()}>
          Replace
        </button>
        <button type="button" className="ds-btn ds-btn--sm ds-btn--outline" onClick={() => state.execReplaceAll()}>
          All
        </button>
        <button type="button" className="ds-btn ds-btn--sm ds-btn--ghost" title="Close the find bar" aria-label="Close the find bar" onClick={() => state.setShowFindReplace(false)}>
          ×
        </button>
      </div>
    </div>
  );
}

export function FindPanel() {
  const [editor] = useLexicalComposerContext();
  // The panel opens ready to type: the command key with F that opened it should not need a second press.
  const state = useFindReplace(editor, true);
  const { showFindReplace, setShowFindReplace } = state;

  useEffect(() => {
    // Ahead of the shell's own use of the key: with this panel open it toggles the bar, not the panel.
    const onModF = (event: KeyboardEvent) => {
      if (!hasModKey(event) || event.altKey || event.shiftKey || (event.key !== "f" && event.key !== "F")) return;
      event.preventDefault();
      event.stopPropagation();
      setShowFindReplace((shown) => !shown);
    };
    // After everything else: an Escape that closed a menu or a popup is not for the bar.
    const onEscape = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented || !showFindReplace) return;
      event.preventDefault();
      setShowFindReplace(false);
      focusEditor(editor);
    };
    window.addEventListener("keydown", onModF, true);
    window.addEventListener("keydown", onEscape);
    return () => {
      window.removeEventListener("keydown", onModF, true);
      window.removeEventListener("keydown", onEscape);
    };
  }, [editor, setShowFindReplace, showFindReplace]);

  return (
    <section className="lumrae-panel-section">
      <span className="lumrae-panel-label">Search &amp; replace</span>
      <div className="lumrae-panel-tiles">
        <PanelButton
          accent={showFindReplace}
          title={`Search and replace (${keyHint("Mod+F")})`}
          aria-expanded={showFindReplace}
          onPress={() => setShowFindReplace(!showFindReplace)}
        >
          {showFindReplace ? "Hide search" : "Search & replace"}
        </PanelButton>
      </div>
      {showFindReplace ? <FindBar state={state} /> : null}
    </section>
  );
}
