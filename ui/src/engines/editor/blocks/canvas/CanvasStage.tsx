// The stage: the design surface drawn to the block's width, its elements
// pressed to select, dragged to move, resized by their handles and edited
// in place. Pointer movements are screen pixels; divided by the scale they
// become surface pixels.
import { Shapes } from "lucide-react";
import { useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";

import { startDrag } from "../frame/drag";
import { isTextField } from "../frame/useBlockSelection";
import { keepInField } from "../usePayload";
import { ElementDrawing, textStyle } from "./ElementDrawing";
import {
  boxOf,
  HANDLES,
  MAX_DRAWN_ELEMENTS,
  movedBox,
  raiseElement,
  removeElement,
  resizedBox,
  updateElement,
  type Canvas,
  type CanvasElement,
  type Handle,
} from "./model";
import { useStageScale } from "./useStageScale";

export interface CanvasStageProps {
  canvas: Canvas;
  selectedId: string | null;
  onSelect: (id: string | null) => void;
  /** Applies a change to the latest canvas and stores it. */
  apply: (change: (canvas: Canvas) => Canvas) => void;
}

const num = (v: unknown, fallback: number) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);

export function CanvasStage({ canvas, selectedId, onSelect, apply }: CanvasStageProps) {
  const stage = useRef<HTMLDivElement>(null);
  const scale = useStageScale(stage, canvas.width);
  const scaleNow = useRef(scale);
  scaleNow.current = scale;
  const [editingId, setEditingId] = useState<string | null>(null);
  const [dragging, setDragging] = useState(false);

  // Delete or Backspace removes the selected element, unless the key is
  // typed into a field (the text being edited, a caption, another block's input).
  useEffect(() => {
    if (selectedId === null || editingId !== null) return;
    const key = (e: KeyboardEvent) => {
      if (e.key !== "Delete" && e.key !== "Backspace") return;
      const focus = e.target instanceof Element ? e.target : document.activeElement;
      if (isTextField(focus) || isTextField(document.activeElement)) return;
      e.preventDefault();
      e.stopPropagation();
      apply((c) => removeElement(c, selectedId));
      onSelect(null);
    };
    window.addEventListener("keydown", key, true);
    return () => window.removeEventListener("keydown", key, true);
  }, [selectedId, editingId, apply, onSelect]);

  const press = (e: ReactMouseEvent, element: CanvasElement, handle: Handle | null) => {
    if (e.button !== 0 || element.id === editingId) return;
    e.preventDefault();
    e.stopPropagation();
    setEditingId(null);
    onSelect(element.id);
    apply((c) => raiseElement(c, element.id));
    const start = boxOf(element);
    setDragging(true);
    startDrag(
      e,
      (dx, dy) => {
        const s = scaleNow.current;
        const box = handle === null ? movedBox(start, dx / s, dy / s) : resizedBox(start, handle, dx / s, dy / s);
        apply((c) => updateElement(c, element.id, { ...box }));
      },
      () => setDragging(false),
    );
  };

  const pressStage = (e: ReactMouseEvent) => {
    if (e.button !== 0) return;
    setEditingId(null);
    onSelect(null);
  };

  const drawn = canvas.elements.slice(0, MAX_DRAWN_ELEMENTS);
  const handleSize = 9 / scale;
  return (
    <div
      ref={stage}
      className="canvas-stage"
      data-dragging={dragging || undefined}
      style={{ aspectRatio: `${canvas.width} / ${canvas.height}`, backgroundColor: canvas.backgroundColor }}
      onMouseDown={pressStage}
    >
      <div className="canvas-surface" data-testid="canvas-surface" style={{ width: canvas.width, height: canvas.height, transform: `scale(${scale})` }}>
        {drawn.map((element) => {
          const box = boxOf(element);
          const editing = element.id === editingId;
          const selected = element.id === selectedId && !editing;
          return (
            <div
              key={element.id}
              className="canvas-el"
              data-element-id={element.id}
              data-type={element.type}
              data-selected={selected || undefined}
              data-editing={editing || undefined}
              style={{
                left: box.x,
                top: box.y,
                width: box.width,
                height: box.height,
                transform: `rotate(${num(element.rotation, 0)}deg)`,
                opacity: num(element.opacity, 1),
                zIndex: Math.round(num(element.zIndex, 0)),
                outlineWidth: selected ? 2 / scale : undefined,
              }}
              onMouseDown={(e) => press(e, element, null)}
              onDoubleClick={() => {
                if (element.type !== "text") return;
                setEditingId(element.id);
              }}
            >
              {editing ? <TextEditor element={element} onDone={(text) => {
                apply((c) => updateElement(c, element.id, { text }));
                setEditingId(null);
              }} /> : <ElementDrawing element={element} />}
              {selected
                ? HANDLES.map((h) => (
                    <span
                      key={h}
                      className="canvas-handle"
                      data-handle={h}
                      style={{ width: handleSize, height: handleSize, borderWidth: 1 / scale }}
                      onMouseDown={(e) => press(e, element, h)}
                    />
                  ))
                : null}
            </div>
          );
        })}
      </div>
      {canvas.elements.length === 0 ? (
        <div className="canvas-stage__empty">
          <Shapes size={28} aria-hidden />
          <span>Insert elements from the toolbar above</span>
        </div>
      ) : null}
    </div>
  );
}

// Editing ends when the text area is left, or when a press elsewhere on
// the stage takes it away; a removed text area gets no blur, so its text
// is written as it goes.
function TextEditor({ element, onDone }: { element: CanvasElement; onDone: (text: string) => void }) {
  const area = useRef<HTMLTextAreaElement>(null);
  const done = useRef(onDone);
  done.current = onDone;
  const left = useRef(false);
  useEffect(() => {
    const el = area.current;
    el?.focus();
    el?.select();
    return () => {
      if (!left.current && el) done.current(el.value);
    };
  }, []);
  return (
    <textarea
      ref={area}
      className="canvas-el__editor"
      aria-label="Text"
      defaultValue={typeof element.text === "string" ? element.text : ""}
      style={textStyle(element)}
      onBlur={(e) => {
        left.current = true;
        onDone(e.target.value);
      }}
      onMouseDown={(e) => e.stopPropagation()}
      {...keepInField}
    />
  );
}
