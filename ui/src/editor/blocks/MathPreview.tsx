// An equation block drawn typeset until its editor comes; the stored
// expression is left as it is.
import { useEffect, useState } from "react";

import type { JsonObject } from "../format/json";
import { renderMath } from "./math";

export function MathPreview({ payload }: { payload: JsonObject }) {
  const expression = typeof payload.expression === "string" ? payload.expression : "";
  const block = payload.mode === "block";
  const [html, setHtml] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    renderMath(expression, block).then(
      (out) => current && setHtml(out),
      () => current && setHtml(null),
    );
    return () => {
      current = false;
    };
  }, [expression, block]);
  const Tag = block ? "div" : "span";
  if (html === null) return <Tag className="editor-math">{expression}</Tag>;
  return <Tag className="editor-math" dangerouslySetInnerHTML={{ __html: html }} />;
}
