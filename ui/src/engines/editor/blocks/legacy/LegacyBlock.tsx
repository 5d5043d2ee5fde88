// A block from an older document: its kind, a note, and the choice to
// convert it into the new block, discard it, or look at its original markup
// (sanitised first; it is never inserted as it stands).
import { useEffect, useRef, useState } from "react";

import { textOr } from "../../format/json";
import { removeBlock } from "../frame/removeBlock";
import { convertLegacy, LEGACY_LABELS } from "./convertLegacy";
import { safeSourceHtml } from "./sourceHtml";
import type { BlockViewProps } from "../views";
import "./legacy.css";

// Past this much markup the source view shows the start only.
export const MAX_SOURCE_CHARS = 100_000;

function SourceView({ html }: { html: string }) {
  const box = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    let current = true;
    safeSourceHtml(html.slice(0, MAX_SOURCE_CHARS)).then((safe) => {
      if (!current || !box.current) return;
      box.current.innerHTML = safe;
      // Old markup seldom names its pictures; unnamed ones are shown as decoration.
      for (const img of box.current.querySelectorAll("img:not([alt])")) img.setAttribute("alt", "");
    });
    return () => {
      current = false;
    };
  }, [html]);
  return <span ref={box} className="legacy-block__source" tabIndex={0} role="region" aria-label="Original source" />;
}

export function LegacyBlock({ editor, nodeKey, payload: fields }: BlockViewProps) {
  const [showing, setShowing] = useState(false);
  const kind = textOr(fields.kind, "");
  const html = textOr(fields.originalHtml, "");
  return (
    <span className="legacy-block" data-legacy-block="true" contentEditable={false} suppressContentEditableWarning>
      <span className="legacy-block__row">
        <span className="legacy-block__kind">{LEGACY_LABELS[kind] ?? kind}</span>
        <span className="legacy-block__note">from an older document — convert to use the new format</span>
        <span className="legacy-block__actions">
          <button type="button" className="legacy-block__button legacy-block__convert" title="Replace with the new block" onClick={() => convertLegacy(editor, nodeKey)}>
            Convert →
          </button>
          <button type="button" className="legacy-block__button" title="Remove this block" onClick={() => removeBlock(editor, nodeKey)}>
            Discard
          </button>
          <button
            type="button"
            className="legacy-block__button"
            title={showing ? "Hide source" : "Show source"}
            aria-label={showing ? "Hide source" : "Show source"}
            aria-expanded={showing}
            onClick={() => setShowing(!showing)}
          >
            {showing ? "▾" : "▸"}
          </button>
        </span>
      </span>
      {showing ? <SourceView html={html} /> : null}
    </span>
  );
}
