import type { JsonObject } from "../../format/json";

const LINES: Record<string, { borderTop: string; borderBottom?: string; height?: number }> = {
  thin: { borderTop: "1px solid" },
  dashed: { borderTop: "1px dashed" },
  dotted: { borderTop: "1px dotted" },
  thick: { borderTop: "3px solid" },
  double: { borderTop: "6px solid", borderBottom: "3px solid", height: 0 },
};

export function Divider({ payload }: { payload: JsonObject }) {
  const style = typeof payload.style === "string" && LINES[payload.style] ? payload.style : "thin";
  const line = LINES[style];
  const color = typeof payload.color === "string" ? payload.color : "var(--editor-paper-ink-faint)";
  return (
    <div
      role="separator"
      aria-orientation="horizontal"
      className="editor-divider"
      data-style={style}
      style={{
        margin: "16px 0",
        height: line.height ?? undefined,
        borderTop: `${line.borderTop} ${color}`,
        borderBottom: line.borderBottom ? `${line.borderBottom} ${color}` : undefined,
        opacity: style === "thick" ? 0.9 : 0.6,
      }}
    />
  );
}
