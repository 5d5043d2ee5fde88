// The editor's top bar: the way back, the title and the save status on the
// left; undo and redo, the zoom, the pages and panel switches, the more
// menu and the export menu on the right.
import { useLexicalComposerContext } from "@lexical/react/LexicalComposerContext";
import { REDO_COMMAND, UNDO_COMMAND } from "lexical";
import { ArrowLeft, FileText, ListTree, Minus, PanelLeft, Plus, Redo2, SquarePlus, Type, Undo2 } from "lucide-react";
import type { MouseEvent, ReactNode } from "react";

import type { EditorChrome } from "./chrome";
import { ExportMenu } from "./ExportMenu";
import { editorHints } from "./hints";
import { MoreMenu } from "./MoreMenu";
import { PANEL_BUTTONS, panelElementId, type PanelId } from "../panels/panels";
import { TopBarButton } from "./TopBarButton";
import { useEditorKeys } from "./useEditorKeys";
import { useUndoState } from "./useUndoState";
import { useZoom } from "./ZoomProvider";
import { zoomPercent } from "./zoom";

export interface EditorTopBarProps {
  chrome: EditorChrome | null;
  railOpen: boolean;
  onToggleRail: () => void;
  activePanel: PanelId | null;
  /** Selecting the open panel again closes it. */
  onSelectPanel: (id: PanelId) => void;
  /** The orientation of the document's first page as it is now. */
  orientation?: "portrait" | "landscape";
}

const PANEL_ICONS: Record<string, ReactNode> = {
  insert: <SquarePlus size={16} aria-hidden />,
  format: <Type size={16} aria-hidden />,
  page: <FileText size={16} aria-hidden />,
  outline: <ListTree size={16} aria-hidden />,
};

// A press on the bar keeps the focus (and the selection) in the editor,
// unless it lands in one of the bar's own fields.
function keepEditorFocus(event: MouseEvent) {
  const target = event.target as Element | null;
  if (target?.closest("input, select, textarea")) return;
  event.preventDefault();
}

function SaveStatusView({ chrome }: { chrome: EditorChrome }) {
  const status = chrome.saveStatus ?? (chrome.saving ? "saving" : "saved");
  const text = status === "failed" ? "Not saved" : status === "conflict" ? "Changed elsewhere" : status === "saving" ? "Saving…" : "Saved";
  const trouble = status === "failed" || status === "conflict";
  // The status reads as its state alone; why a save failed is shown beside it.
  return (
    <>
      <span
        className={trouble ? "lumrae-save-status lumrae-save-status--trouble" : "lumrae-save-status"}
        role="status"
        title={trouble && chrome.saveError ? chrome.saveError : undefined}
      >
        <span className="lumrae-save-dot" data-saving={status === "saving" ? "true" : "false"} data-status={status} aria-hidden />
        <span className="lumrae-save-text">{text}</span>
      </span>
      {status === "failed" && chrome.saveError ? <span className="lumrae-save-error">{chrome.saveError}</span> : null}
    </>
  );
}

export function EditorTopBar({ chrome, railOpen, onToggleRail, activePanel, onSelectPanel, orientation }: EditorTopBarProps) {
  const [editor] = useLexicalComposerContext();
  const zoom = useZoom();
  const { canUndo, canRedo } = useUndoState(editor);
  const hints = editorHints();
  useEditorKeys({ toggleFind: () => onSelectPanel("find"), zoomIn: zoom.zoomIn, zoomOut: zoom.zoomOut, resetZoom: zoom.reset });

  return (
    <header className="lumrae-topbar" onMouseDown={keepEditorFocus}>
      <div className="lumrae-topbar-left">
        {chrome?.onBack && (
          <TopBarButton tooltip="Back to documents" onClick={chrome.onBack}>
            <ArrowLeft size={16} aria-hidden />
          </TopBarButton>
        )}
        {chrome && (
          <input
            className="lumrae-title-input"
            aria-label="Title"
            placeholder="Untitled"
            value={chrome.title}
            onChange={(e) => chrome.onTitleChange(e.target.value)}
            onBlur={chrome.onTitleBlur}
            onKeyDown={(e) => {
              if (e.key === "Enter") e.currentTarget.blur();
            }}
          />
        )}
        {chrome && (chrome.saving !== undefined || chrome.saveStatus !== undefined) && <SaveStatusView chrome={chrome} />}
      </div>
      <div className="lumrae-topbar-right">
        <TopBarButton tooltip="Undo" hint={hints.undo} disabled={!canUndo} onClick={() => editor.dispatchCommand(UNDO_COMMAND, undefined)}>
          <Undo2 size={16} aria-hidden />
        </TopBarButton>
        <TopBarButton tooltip="Redo" hint={hints.redo} disabled={!canRedo} onClick={() => editor.dispatchCommand(REDO_COMMAND, undefined)}>
          <Redo2 size={16} aria-hidden />
        </TopBarButton>
        <span className="lumrae-topbar-sep" aria-hidden />
        <div className="lumrae-zoom-group" role="group" aria-label="Zoom">
          <TopBarButton tooltip="Zoom out" hint={hints.zoomOut} className="lumrae-zoom-btn" onClick={zoom.zoomOut}>
            <Minus size={14} aria-hidden />
          </TopBarButton>
          <button type="button" className="lumrae-zoom-readout" aria-label={`Reset zoom, ${zoomPercent(zoom.zoom)}`} title="Reset to 100%" onClick={zoom.reset}>
            {zoomPercent(zoom.zoom)}
          </button>
          <TopBarButton tooltip="Zoom in" hint={hints.zoomIn} className="lumrae-zoom-btn" onClick={zoom.zoomIn}>
            <Plus size={14} aria-hidden />
          </TopBarButton>
        </div>
        <span className="lumrae-topbar-sep" aria-hidden />
        <TopBarButton
          tooltip={railOpen ? "Hide pages" : "Show pages"}
          label="Toggle page thumbnails"
          className={railOpen ? "lumrae-topbtn active" : "lumrae-topbtn"}
          aria-pressed={railOpen}
          onClick={onToggleRail}
        >
          <PanelLeft size={16} aria-hidden />
        </TopBarButton>
        {PANEL_BUTTONS.map(({ id, label }) => {
          const open = activePanel === id;
          return (
            <TopBarButton
              key={id}
              tooltip={open ? `Hide ${label}` : label}
              label={label}
              className={open ? "lumrae-topbtn active" : "lumrae-topbtn"}
              aria-controls={panelElementId(id)}
              aria-expanded={open}
              onClick={() => onSelectPanel(id)}
            >
              {PANEL_ICONS[id]}
            </TopBarButton>
          );
        })}
        <MoreMenu
          onFind={() => onSelectPanel("find")}
          findActive={activePanel === "find"}
          findHint={hints.find}
          editor={editor}
          documentId={chrome?.documentId ?? null}
          onRestoreContent={chrome?.onRestoreContent}
        />
        {chrome?.onExport && <ExportMenu onExport={chrome.onExport} orientation={orientation ?? chrome.orientation} />}
      </div>
    </header>
  );
}
