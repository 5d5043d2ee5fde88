import type { LexicalEditor, NodeKey } from "lexical";
import { useEffect, useRef, useState } from "react";

import type { JsonObject } from "../../format/json";
import { keepInField, usePayload } from "../usePayload";

export const CALLOUT_VARIANTS: Record<string, { icon: string; background: string; accent: string }> = {
  info: { icon: "ℹ", background: "rgba(59, 130, 246, 0.10)", accent: "#3b82f6" },
  warning: { icon: "⚠", background: "rgba(245, 158, 11, 0.10)", accent: "#f59e0b" },
  success: { icon: "✓", background: "rgba(16, 185, 129, 0.10)", accent: "#10b981" },
  danger: { icon: "✕", background: "rgba(239, 68, 68, 0.10)", accent: "#ef4444" },
  tip: { icon: "💡", background: "rgba(168, 85, 247, 0.10)", accent: "#a855f7" },
};

const BUTTON_ORDER = ["info", "tip", "success", "warning", "danger"];

interface CalloutPayload extends JsonObject {
  variant: string;
  icon: string | null;
  background: string | null;
  accent: string | null;
  text: string;
}

export function Callout({ editor, nodeKey, payload }: { editor: LexicalEditor; nodeKey: NodeKey; payload: JsonObject }) {
  const [p, change] = usePayload(editor, nodeKey, payload as CalloutPayload);
  const [editing, setEditing] = useState(p.text === "");
  const field = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (editing) field.current?.focus();
  }, [editing]);
  // An unknown stored variant draws as "info".
  const look = CALLOUT_VARIANTS[p.variant] ?? CALLOUT_VARIANTS.info;
  const accent = p.accent ?? look.accent;
  return (
    <div
      className="editor-callout"
      data-variant={p.variant}
      style={{ display: "flex", gap: 10, padding: "12px 14px", margin: "12px 0", background: p.background ?? look.background, borderLeft: `3px solid ${accent}`, borderRadius: 6 }}
    >
      <span className="editor-callout__icon" style={{ fontSize: 16, color: accent, userSelect: "none" }} aria-hidden>
        {p.icon ?? look.icon}
      </span>
      <div className="editor-callout__body">
        {editing ? (
          <input
            ref={field}
            className="editor-callout__field"
            style={{ fontSize: 14 }}
            placeholder="Write something…"
            value={p.text}
            onChange={(e) => change({ text: e.target.value })}
            onBlur={() => setEditing(false)}
            {...keepInField}
            onKeyDown={(e) => {
              e.stopPropagation();
              if (e.key === "Enter") {
                e.preventDefault();
                setEditing(false);
              }
            }}
          />
        ) : (
          <div
            className={p.text === "" ? "editor-callout__text editor-faint" : "editor-callout__text"}
            style={{ fontSize: 14, whiteSpace: "pre-wrap", minHeight: 22 }}
            onClick={() => setEditing(true)}
          >
            {p.text === "" ? "Write something…" : p.text}
          </div>
        )}
        <div className="editor-callout__variants">
          {BUTTON_ORDER.map((v) => {
            const current = v === p.variant;
            return (
              <button
                key={v}
                type="button"
                title={v}
                aria-pressed={current}
                style={{ fontSize: 10, fontWeight: 700, background: current ? CALLOUT_VARIANTS[v].accent : "transparent", color: current ? "#0a0e14" : "#52525b" }}
                onMouseDown={(e) => e.preventDefault()}
                onClick={() => change({ variant: v })}
              >
                {v.toUpperCase()}
              </button>
            );
          })}
        </div>
      </div>
    </div>
  );
}
