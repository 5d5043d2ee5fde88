// The bodies of the editor's side panels: Insert, Format, Page, Find and
// Outline. The shell draws the panel's host and heading bar around them.
import type { ReactNode } from "react";

import { PageSetupPanel } from "../paging/PageSetupPanel";
import type { PanelId } from "./panels";
import { FindPanel } from "./FindPanel";
import { FormatPanel } from "./FormatPanel";
import { InsertPanel } from "./InsertPanel";
import { OutlinePanel } from "./OutlinePanel";
import "../toolbar/toolbar.css";
import "./panels.css";

const BODIES: Record<PanelId, () => ReactNode> = {
  insert: () => <InsertPanel />,
  format: () => <FormatPanel />,
  page: () => <PageSetupPanel />,
  find: () => <FindPanel />,
  outline: () => <OutlinePanel />,
};

/** The open panel's content. A panel opened again starts afresh: the Insert tab and the find texts are not kept. */
export function SidePanelBody({ activePanel }: { activePanel: PanelId }) {
  return <div key={activePanel}>{BODIES[activePanel]()}</div>;
}
