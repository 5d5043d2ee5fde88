// The insert-elements toolbar: new elements, and for the selection either
// conversion and removal, or with nothing selected the background colour.
import { useRef } from "react";

import { countLabel, type Canvas, type CanvasElement, type CanvasElementType } from "./model";
import { PictureInput } from "../image/PictureInput";
import { PopMenu } from "./PopMenu";

export const INSERT_KINDS: { type: CanvasElementType; label: string }[] = [
  { type: "text", label: "Text" },
  { type: "rect", label: "Rectangle" },
  { type: "circle", label: "Circle" },
  { type: "line", label: "Line" },
  { type: "image", label: "Image" },
  { type: "chart", label: "Chart" },
  { type: "diagram", label: "Flowchart" },
];

export const BACKGROUNDS = [
  { label: "White", color: "#ffffff" },
  { label: "Light", color: "#f4f4f5" },
  { label: "Dark", color: "#1f2937" },
  { label: "Cream", color: "#fef3c7" },
];

export interface CanvasToolbarProps {
  canvas: Canvas;
  selected: CanvasElement | null;
  onInsert: (type: CanvasElementType, src?: string) => void;
  onConvert: () => void;
  onDelete: () => void;
  onBackground: (color: string) => void;
}

function readDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(typeof reader.result === "string" ? reader.result : "");
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(file);
  });
}

export function CanvasToolbar({ canvas, selected, onInsert, onConvert, onDelete, onBackground }: CanvasToolbarProps) {
  const chooser = useRef<HTMLInputElement>(null);
  const isText = selected?.type === "text";

  const choose = async (file: File) => {
    const src = await readDataUrl(file).catch(() => "");
    // Only a picture becomes an image element; anything else would not draw.
    if (/^data:image\//i.test(src)) onInsert("image", src);
  };

  return (
    <div className="docs-toolbar canvas-block__toolbar" role="toolbar" aria-label="Canvas">
      <div className="docs-toolbar__left">
        <PopMenu
          title="Insert element"
          button="Insert"
          items={INSERT_KINDS.map((k) => ({
            key: k.type,
            label: k.label,
            onChoose: () => (k.type === "image" ? chooser.current?.click() : onInsert(k.type)),
          }))}
        />
        {selected ? (
          <>
            <button type="button" className="canvas-btn" title="Convert to text" aria-pressed={isText} disabled={isText} onClick={onConvert}>
              Convert to text
            </button>
            <button type="button" className="canvas-btn" title="Delete selected" onClick={onDelete}>
              Delete selected
            </button>
          </>
        ) : (
          <>
            <span className="canvas-block__label">Background</span>
            <PopMenu
              title="Background color"
              button={<span className="canvas-swatch" style={{ backgroundColor: canvas.backgroundColor }} />}
              items={BACKGROUNDS.map((b) => ({
                key: b.color,
                label: (
                  <>
                    <span className="canvas-swatch" style={{ backgroundColor: b.color }} aria-hidden />
                    {b.label}
                  </>
                ),
                onChoose: () => onBackground(b.color),
              }))}
            />
          </>
        )}
        <PictureInput inputRef={chooser} testId="canvas-image-input" onPick={(file) => void choose(file)} />
      </div>
      <div className="docs-toolbar__right">
        {selected ? <span className="canvas-block__type">{selected.type}</span> : null}
        <span className="canvas-block__count">{countLabel(canvas.elements.length)}</span>
      </div>
    </div>
  );
}
