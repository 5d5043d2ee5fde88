import type { LexicalEditor, NodeKey } from "lexical";
import { useEffect, useState } from "react";

import type { JsonObject } from "../../format/json";
import { keepInField, usePayload } from "../usePayload";

interface TogglePayload extends JsonObject {
  summary: string;
  details: string;
  open: boolean;
}

export function Toggle({ editor, nodeKey, payload }: { editor: LexicalEditor; nodeKey: NodeKey; payload: JsonObject }) {
  const [p, change] = usePayload(editor, nodeKey, payload as TogglePayload);
  const [draft, setDraft] = useState(p.details);
  useEffect(() => setDraft(p.details), [p.details]);
  return (
    <div className="editor-toggle" data-open={p.open ? "true" : "false"}>
      <button type="button" className="editor-toggle__header" aria-expanded={p.open} onClick={() => change({ open: !p.open })}>
        <span className="editor-toggle__marker" aria-hidden>
          ▶
        </span>
        <span>{p.summary}</span>
      </button>
      {p.open && (
        <textarea
          className="editor-toggle__details"
          placeholder="Details…"
          value={draft}
          onChange={(e) => setDraft(e.target.value)}
          onBlur={() => {
            if (draft !== p.details) change({ details: draft });
          }}
          {...keepInField}
        />
      )}
    </div>
  );
}
