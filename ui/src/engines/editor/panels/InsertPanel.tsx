// The Insert panel: blocks by category in five tabs (Media first), as
// insertTiles.ts lays them out from the insert catalogue and the block
// kinds, and the blocks generated from a description.
import { useLexicalComposerContext } from "@lexical/react/LexicalComposerContext";
import { useCallback, useId, useRef, useState, type KeyboardEvent } from "react";

import { useEditorAiActions, type AskDescription } from "../assist/useEditorAiActions";
import { usePromptDialog } from "../toolbar/PromptDialog";
import { INSERT_SECTIONS, INSERT_TABS, type InsertTab, type Tile } from "./insertTiles";
import { PanelButton } from "./PanelButton";
import { insertFromPanel } from "./panelInsert";

export function InsertPanel() {
  const [editor] = useLexicalComposerContext();
  const [tab, setTab] = useState<InsertTab>("media");
  const { dialog, ask } = usePromptDialog();
  const askDescription = useCallback<AskDescription>((message) => ask({ title: message, submitLabel: "Generate" }), [ask]);
  // The data tab and the generate tab each hold a running flag of their own.
  const dataActions = useEditorAiActions(editor, askDescription);
  const generateActions = useEditorAiActions(editor, askDescription);
  const [generating, setGenerating] = useState<"chartFromText" | "flowchartFromText" | null>(null);
  const ids = useId();
  const tabRefs = useRef<Record<string, HTMLButtonElement | null>>({});

  const press = (tile: Tile) => {
    if (!("action" in tile)) insertFromPanel(editor, tile.build);
    else if (tile.action === "spreadsheet") void dataActions.createSpreadsheetBlock();
    else {
      const which = tile.action;
      setGenerating(which);
      const run = which === "chartFromText" ? generateActions.generateChartFromPrompt : generateActions.generateDiagramFromPrompt;
      void run().finally(() => setGenerating(null));
    }
  };

  const tileState = (tile: Tile): { disabled: boolean; label: string } => {
    if (!("action" in tile)) return { disabled: false, label: tile.label };
    if (tile.action === "spreadsheet") return { disabled: dataActions.isActionRunning, label: tile.label };
    return { disabled: generateActions.isActionRunning, label: generating === tile.action ? "Generating…" : tile.label };
  };

  const onTabKey = (event: KeyboardEvent<HTMLButtonElement>) => {
    const at = INSERT_TABS.findIndex(([id]) => id === tab);
    const step = event.key === "ArrowRight" ? 1 : event.key === "ArrowLeft" ? -1 : 0;
    const to = event.key === "Home" ? 0 : event.key === "End" ? INSERT_TABS.length - 1 : step === 0 ? -1 : (at + step + INSERT_TABS.length) % INSERT_TABS.length;
    if (to < 0) return;
    event.preventDefault();
    const next = INSERT_TABS[to][0];
    setTab(next);
    tabRefs.current[next]?.focus();
  };

  return (
    <>
      <div className="lumrae-insert-tabs" role="tablist" aria-label="Insert category">
        {INSERT_TABS.map(([id, label]) => (
          <button
            key={id}
            ref={(el) => {
              tabRefs.current[id] = el;
            }}
            type="button"
            role="tab"
            id={`${ids}-tab-${id}`}
            aria-selected={tab === id}
            aria-controls={`${ids}-panel`}
            tabIndex={tab === id ? 0 : -1}
            className={tab === id ? "lumrae-insert-tab active" : "lumrae-insert-tab"}
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => setTab(id)}
            onKeyDown={onTabKey}
          >
            {label}
          </button>
        ))}
      </div>
      <div role="tabpanel" id={`${ids}-panel`} aria-labelledby={`${ids}-tab-${tab}`}>
        {INSERT_SECTIONS[tab].map(([section, tiles]) => (
          <section key={section} className="lumrae-panel-section">
            <span className="lumrae-panel-label">{section}</span>
            <div className="lumrae-panel-tiles">
              {tiles.map((tile) => {
                const { disabled, label } = tileState(tile);
                return (
                  <PanelButton key={tile.label} accent={"catalogue" in tile && tile.accent} disabled={disabled} onPress={() => press(tile)}>
                    {label}
                  </PanelButton>
                );
              })}
            </div>
          </section>
        ))}
      </div>
      {dialog}
    </>
  );
}
