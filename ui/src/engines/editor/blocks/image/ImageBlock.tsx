// The image block: a picture saved to the application's image
// folder (or kept inline when saving fails), placed in the flow or freely,
// resized, bordered, layered, captioned and given an alternative text. It
// has a frame of its own and shares the border picker, layering and
// selection of the block frame.
import type { LexicalEditor, NodeKey } from "lexical";
import { useCallback, useRef, useState, type MouseEvent as ReactMouseEvent } from "react";

import type { JsonObject } from "../../format/json";
import { BorderPicker } from "../frame/BorderPicker";
import { borderStyle } from "../frame/BlockFrame";
import { drawnZoomOf, startDrag } from "../frame/drag";
import { layerZIndex } from "../frame/layer";
import { borderOf, drawnLayout, LAYER_BUTTONS, resizedWidth, type BlockLayout } from "../frame/placement";
import { removeBlock } from "../frame/removeBlock";
import { useBlockSelection } from "../frame/useBlockSelection";
import { keepInField, usePayload } from "../usePayload";
import {
  IMAGE_LAYOUTS,
  IMAGE_MAX_WIDTH,
  IMAGE_MIN_WIDTH,
  freePositionOrDefault,
  imageLayoutChange,
  imageLayoutOf,
  imagePlacementStyle,
} from "./picture";
import { SourcePicture } from "./SourcePicture";
import { storePicture } from "./store";
import { useSavedPicture } from "./useSavedPicture";
import { PictureInput } from "./PictureInput";
import "./image.css";

const text = (v: unknown) => (typeof v === "string" ? v : "");

export function ImageBlock({ editor, nodeKey, payload }: { editor: LexicalEditor; nodeKey: NodeKey; payload: JsonObject }) {
  const [p, change] = usePayload(editor, nodeKey, payload);
  const remove = useCallback(() => removeBlock(editor, nodeKey), [editor, nodeKey]);
  const { selected, onMouseDown } = useBlockSelection(remove);
  const [hover, setHover] = useState(false);
  const [resizing, setResizing] = useState(false);
  const chooser = useRef<HTMLInputElement>(null);
  const picture = useRef<HTMLDivElement>(null);
  const path = typeof p.path === "string" && p.path !== "" ? p.path : null;
  const saved = useSavedPicture(path);
  const src = text(p.src);
  const alt = text(p.alt);
  const layout = imageLayoutOf(p);
  const free = drawnLayout(layout) === "free";
  const bar = hover || selected || resizing;

  const choose = async (file: File) => {
    const fields = await storePicture(file);
    if (fields) change(fields);
  };

  const startResize = (e: ReactMouseEvent) => {
    e.preventDefault();
    e.stopPropagation();
    const rendered = picture.current ? picture.current.getBoundingClientRect().width / drawnZoomOf(picture.current) : 0;
    const width0 = rendered && rendered > 0 ? rendered : typeof p.width === "number" ? p.width : 400;
    setResizing(true);
    startDrag(
      e,
      (dx) => change({ width: resizedWidth(width0, dx, IMAGE_MIN_WIDTH, IMAGE_MAX_WIDTH) }),
      () => setResizing(false),
    );
  };

  const startMove = (e: ReactMouseEvent) => {
    if (!free || e.button !== 0) return;
    e.preventDefault();
    const at = freePositionOrDefault(p);
    startDrag(e, (dx, dy) => change({ freePosition: { x: at.x + dx, y: at.y + dy } }));
  };

  const fileInput = <PictureInput inputRef={chooser} testId="image-file-input" onPick={(file) => void choose(file)} />;

  if (src === "") {
    return (
      <div className="image-block image-block--empty" data-layout={layout} contentEditable={false} suppressContentEditableWarning onMouseDown={onMouseDown}>
        <button type="button" className="image-block__empty" data-selected={selected || undefined} onClick={() => chooser.current?.click()}>
          <span className="image-block__icon" aria-hidden>
            🖼
          </span>
          Click to add an image
        </button>
        {fileInput}
      </div>
    );
  }

  let drawn;
  if (path === null) drawn = <SourcePicture src={src} alt={alt} />;
  else if (saved.status === "ready") drawn = <img className="image-block__img" src={saved.url} alt={alt} draggable={false} />;
  else if (saved.status === "failed") drawn = <SourcePicture src={src} alt={alt} />;
  else drawn = null;

  const setLayout = (next: BlockLayout) => change(imageLayoutChange(p, next));

  return (
    <div
      className="image-block"
      data-layout={layout}
      data-selected={selected || undefined}
      contentEditable={false}
      suppressContentEditableWarning
      style={imagePlacementStyle(p)}
      onMouseDown={onMouseDown}
      onMouseEnter={() => setHover(true)}
      onMouseLeave={() => setHover(false)}
    >
      {bar ? (
        <div className="image-block__toolbar" role="toolbar" aria-label="Image" onMouseDown={(e) => e.stopPropagation()}>
          {IMAGE_LAYOUTS.map((l) => (
            <button
              key={l.layout}
              type="button"
              className="block-toolbar__button"
              title={l.title}
              aria-label={`Image layout: ${l.title}`}
              aria-pressed={layout === l.layout}
              onClick={() => setLayout(l.layout)}
            >
              {l.label}
            </button>
          ))}
          <span className="image-block__separator" aria-hidden />
          <BorderPicker dark border={borderOf(p.border)} onChange={(border) => change({ border: border ? { ...border } : null })} />
          {free ? (
            <>
              <span className="image-block__separator" aria-hidden />
              {LAYER_BUTTONS.map((b) => (
                <button
                  key={b.op}
                  type="button"
                  className="block-toolbar__button"
                  title={b.title}
                  aria-label={b.title}
                  onClick={() => change({ zIndex: layerZIndex(editor, nodeKey, b.op) })}
                >
                  {b.label}
                </button>
              ))}
            </>
          ) : null}
          <span className="image-block__separator" aria-hidden />
          <button type="button" className="block-toolbar__button" title="Replace" aria-label="Replace" onClick={() => chooser.current?.click()}>
            ↻
          </button>
          <button type="button" className="block-toolbar__button image-block__remove" title="Remove" aria-label="Remove" onClick={remove}>
            ✕
          </button>
        </div>
      ) : null}
      <div
        ref={picture}
        className="image-block__picture"
        style={{ ...borderStyle(borderOf(p.border)), cursor: free ? "move" : "default" }}
        onMouseDown={startMove}
      >
        {drawn}
        <span className="image-block__handle image-block__handle--left" data-active={bar || undefined} onMouseDown={startResize} aria-hidden />
        <span className="image-block__handle image-block__handle--right" data-active={bar || undefined} onMouseDown={startResize} aria-hidden />
      </div>
      <input
        className="image-block__caption"
        placeholder="Add a caption…"
        aria-label="Caption"
        value={text(p.caption)}
        onChange={(e) => change({ caption: e.target.value })}
        {...keepInField}
      />
      {bar ? (
        <input
          className="image-block__alt"
          placeholder="Alt text for screen readers…"
          aria-label="Alt text"
          value={alt}
          onChange={(e) => change({ alt: e.target.value })}
          {...keepInField}
        />
      ) : null}
      {fileInput}
    </div>
  );
}
