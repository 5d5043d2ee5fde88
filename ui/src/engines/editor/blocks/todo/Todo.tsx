import type { LexicalEditor, NodeKey } from "lexical";
import { useEffect, useState } from "react";

import type { JsonObject } from "../../format/json";
import { keepInField, usePayload } from "../usePayload";

interface TodoPayload extends JsonObject {
  checked: boolean;
  text: string;
}

export function Todo({ editor, nodeKey, payload }: { editor: LexicalEditor; nodeKey: NodeKey; payload: JsonObject }) {
  const [p, change] = usePayload(editor, nodeKey, payload as TodoPayload);
  const [draft, setDraft] = useState(p.text);
  useEffect(() => setDraft(p.text), [p.text]);
  return (
    <div className="editor-todo" data-checked={p.checked ? "true" : "false"}>
      <button
        type="button"
        role="checkbox"
        aria-checked={p.checked}
        aria-label="Done"
        className="editor-todo__box"
        onMouseDown={(e) => e.preventDefault()}
        onClick={() => change({ checked: !p.checked })}
      >
        {p.checked ? "✓" : ""}
      </button>
      <input
        className="editor-todo__text"
        placeholder="Task…"
        value={draft}
        onChange={(e) => setDraft(e.target.value)}
        onBlur={() => {
          if (draft !== p.text) change({ text: draft });
        }}
        {...keepInField}
      />
    </div>
  );
}
