// The places the editor shell keeps for the editing tools: the slash menu,
// the floating toolbar and the side panel.
//
// Contract with the tools that fill them:
// - `SlashMenu` and `FloatingToolbar` are mounted once per editor, inside
//   the editor's composer (so `useLexicalComposerContext()` works) and
//   inside the shell's context: `useEditorShell()` gives the editor, the
//   zoom, the open panel with `selectPanel`/`openPanel`/`closePanel`, and
//   the page in focus with `setPage`. They take no props; what they draw
//   goes into a portal on the body, since the pages are scaled by the zoom.
// - `SidePanel` is drawn in the grid's right column while a panel is open,
//   with the open panel's id and the close action as props. The host
//   element (id "lumrae-panel-" + id, role region, label "<id> panel",
//   class "lumrae-sidebar") and its heading bar with the "Hide panel"
//   button are the shell's: the top bar's buttons point at that id. A tool
//   replaces only `PanelBody`'s body, keeping its props.
import { X } from "lucide-react";

import { SidePanelBody } from "../panels/SidePanel";
import { PANEL_TITLES, panelElementId, type PanelId } from "../panels/panels";

export { SlashMenu } from "../toolbar/SlashMenu";
export { FloatingToolbar } from "../toolbar/FloatingToolbar";

export interface SidePanelProps {
  activePanel: PanelId;
  onClose: () => void;
}

/** The open panel's content. */
export function PanelBody({ activePanel }: { activePanel: PanelId }) {
  return (
    <div className="lumrae-panel-body">
      <SidePanelBody activePanel={activePanel} />
    </div>
  );
}

export function SidePanel({ activePanel, onClose }: SidePanelProps) {
  return (
    <aside className="lumrae-sidebar" id={panelElementId(activePanel)} role="region" aria-label={`${activePanel} panel`}>
      <div className="lumrae-sidebar-close">
        <span>{PANEL_TITLES[activePanel]}</span>
        <button type="button" title="Hide panel" aria-label="Hide panel" onMouseDown={(e) => e.preventDefault()} onClick={onClose}>
          <X size={14} aria-hidden />
        </button>
      </div>
      <PanelBody activePanel={activePanel} />
    </aside>
  );
}
