// The shared frame of the chart, flowchart, spreadsheet, equation and shape
// blocks: places the content in the flow or freely on the
// page, resizes it from either side, moves it in "free", and shows a hover
// toolbar with the layouts, the border picker, layering and removal. It only
// ever changes the placement; the content is the block's own.
import { useRef, useState, type CSSProperties, type MouseEvent as ReactMouseEvent, type ReactNode } from "react";

import { BorderPicker } from "./BorderPicker";
import { drawnZoomOf, startDrag } from "./drag";
import {
  DEFAULT_FREE_POSITION,
  FRAME_MAX_WIDTH,
  FRAME_MIN_WIDTH,
  LAYER_BUTTONS,
  FRAME_LAYOUTS,
  drawnLayout,
  hasBorder,
  resizedWidth,
  withLayout,
  type BlockBorder,
  type BlockPlacement,
  type LayerOp,
} from "./placement";
import { useBlockSelection } from "./useBlockSelection";
import "./frame.css";

export interface BlockFrameProps {
  placement: BlockPlacement;
  /** Receives the whole new placement; the block overlays it on its payload. */
  onChange: (next: BlockPlacement) => void;
  onDelete?: () => void;
  /** Present when the block supports layering; the block stores layerZIndex's answer. */
  onLayer?: (op: LayerOp) => void;
  minWidth?: number;
  maxWidth?: number;
  hideLayout?: boolean;
  children: ReactNode;
}

/** Where the frame stands, per layout. */
export function frameStyle(p: BlockPlacement): CSSProperties {
  switch (drawnLayout(p.layout)) {
    case "free": {
      const at = p.freePosition ?? DEFAULT_FREE_POSITION;
      return { position: "absolute", left: at.x, top: at.y, width: p.width ?? 480, maxWidth: "100%", zIndex: p.zIndex };
    }
    case "wrap-left":
      return { float: "left", margin: "0 20px 12px 0", width: p.width ?? 320, maxWidth: "100%" };
    case "wrap-right":
      return { float: "right", margin: "0 0 12px 20px", width: p.width ?? 320, maxWidth: "100%" };
    case "full-width":
      return { width: "100%", margin: "16px 0" };
    default:
      return { margin: "16px auto", width: p.width ?? undefined, maxWidth: "100%" };
  }
}

const CONTROLS = "input, textarea, select, button, [contenteditable='true']";

function startsInControl(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest(CONTROLS) !== null;
}

export function borderStyle(border: BlockBorder | null): CSSProperties {
  return hasBorder(border) ? { border: `${border.width}px ${border.style} ${border.color}`, borderRadius: 6 } : {};
}

export function BlockFrame({
  placement,
  onChange,
  onDelete,
  onLayer,
  minWidth = FRAME_MIN_WIDTH,
  maxWidth = FRAME_MAX_WIDTH,
  hideLayout = false,
  children,
}: BlockFrameProps) {
  const { selected, onMouseDown } = useBlockSelection(onDelete);
  const [hover, setHover] = useState(false);
  const [resizing, setResizing] = useState(false);
  const content = useRef<HTMLDivElement>(null);
  // Each move builds on the newest placement, not the one of the press.
  const latest = useRef(placement);
  latest.current = placement;
  const layout = drawnLayout(placement.layout);
  const free = layout === "free";
  const active = hover || selected || resizing;

  const startResize = (e: ReactMouseEvent) => {
    e.preventDefault();
    e.stopPropagation();
    const rendered = content.current ? content.current.getBoundingClientRect().width / drawnZoomOf(content.current) : 0;
    const width0 = rendered && rendered > 0 ? rendered : (placement.width ?? 480);
    setResizing(true);
    startDrag(
      e,
      (dx) => onChange({ ...latest.current, width: resizedWidth(width0, dx, minWidth, maxWidth) }),
      () => setResizing(false),
    );
  };

  const startMove = (e: ReactMouseEvent) => {
    // A press in one of the block's own fields edits the field, never moves the block.
    if (!free || e.button !== 0 || startsInControl(e.target)) return;
    e.preventDefault();
    e.stopPropagation();
    const at = placement.freePosition ?? DEFAULT_FREE_POSITION;
    startDrag(e, (dx, dy) => onChange({ ...latest.current, freePosition: { x: at.x + dx, y: at.y + dy } }));
  };

  const setLayout = (next: string) => onChange(withLayout(placement, next));

  return (
    <div
      className="block-frame"
      data-block-layout={placement.layout}
      data-selected={selected || undefined}
      contentEditable={false}
      suppressContentEditableWarning
      style={frameStyle(placement)}
      onMouseDown={onMouseDown}
      onMouseEnter={() => setHover(true)}
      onMouseLeave={() => setHover(false)}
    >
      {active ? (
        <div className="block-toolbar" role="toolbar" aria-label="Block" onMouseDown={(e) => e.stopPropagation()}>
          {hideLayout ? null : (
            <>
              {/* The group carries the name "Layout", so each button keeps its own label for a screen reader. */}
              <span className="block-toolbar__group" role="group" aria-label="Layout">
              {FRAME_LAYOUTS.map((l) => (
                <button
                  key={l.value}
                  type="button"
                  className="block-toolbar__button"
                  title="Layout"
                  aria-pressed={layout === l.value}
                  data-layout={l.value}
                  onClick={() => setLayout(l.value)}
                >
                  {l.label}
                </button>
              ))}
              </span>
              <span className="block-toolbar__separator" aria-hidden />
            </>
          )}
          <BorderPicker border={placement.border} onChange={(border) => onChange({ ...placement, border })} />
          {onLayer && free ? (
            <>
              <span className="block-toolbar__separator" aria-hidden />
              {LAYER_BUTTONS.map((b) => (
                <button key={b.op} type="button" className="block-toolbar__button" title={b.title} aria-label={b.title} onClick={() => onLayer(b.op)}>
                  {b.label}
                </button>
              ))}
            </>
          ) : null}
          <span className="block-toolbar__gap" />
          {onDelete ? (
            <button type="button" className="block-toolbar__button block-toolbar__remove" title="Remove block" aria-label="Remove block" onClick={onDelete}>
              ✕
            </button>
          ) : null}
        </div>
      ) : null}
      <div
        ref={content}
        className="block-frame__content"
        style={{ ...borderStyle(placement.border), cursor: free ? "move" : "default" }}
        onMouseDown={startMove}
      >
        {children}
        {layout === "full-width" ? null : (
          <>
            <span className="block-frame__handle block-frame__handle--left" data-active={active || undefined} onMouseDown={startResize} aria-hidden />
            <span className="block-frame__handle block-frame__handle--right" data-active={active || undefined} onMouseDown={startResize} aria-hidden />
          </>
        )}
      </div>
    </div>
  );
}
