import type { LexicalEditor, NodeKey } from "lexical";
import { useEffect, useLayoutEffect, useRef, useState } from "react";

import type { JsonObject } from "../../format/json";
import { escapeHtml } from "../../format/escape";
import { highlightCode } from "../highlight";
import { keepInField, usePayload } from "../usePayload";

export const CODE_LANGUAGES: [string, string][] = [
  ["plaintext", "Plain text"],
  ["javascript", "JavaScript"],
  ["typescript", "TypeScript"],
  ["python", "Python"],
  ["bash", "Bash"],
  ["json", "JSON"],
  ["css", "CSS"],
  ["html", "HTML"],
  ["markdown", "Markdown"],
];

interface CodePayload extends JsonObject {
  language: string;
  code: string;
  caption: string;
}

const stop = { onMouseDown: (e: { stopPropagation(): void }) => e.stopPropagation(), ...keepInField };

export function CodeBlock({ editor, nodeKey, payload }: { editor: LexicalEditor; nodeKey: NodeKey; payload: JsonObject }) {
  const [p, change] = usePayload(editor, nodeKey, payload as CodePayload);
  const [html, setHtml] = useState(() => (p.language === "plaintext" ? escapeHtml(p.code) : ""));
  const area = useRef<HTMLTextAreaElement>(null);

  useEffect(() => {
    let current = true;
    void highlightCode(p.code, p.language).then((out) => {
      if (current) setHtml(out);
    });
    return () => {
      current = false;
    };
  }, [p.code, p.language]);

  useLayoutEffect(() => {
    const el = area.current;
    if (!el) return;
    el.style.height = "auto";
    el.style.height = `${el.scrollHeight}px`;
  }, [p.code]);

  const known = CODE_LANGUAGES.some(([v]) => v === p.language);
  return (
    <div className="editor-code">
      <div className="editor-code__header">
        <select aria-label="Language" value={p.language} onChange={(e) => change({ language: e.target.value })} {...stop}>
          {!known && <option value={p.language}>{p.language}</option>}
          {CODE_LANGUAGES.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
        <input
          aria-label="Caption"
          placeholder="filename.js"
          value={p.caption}
          onChange={(e) => change({ caption: e.target.value })}
          {...stop}
        />
      </div>
      <div className="editor-code__body">
        <pre className="editor-code__layer" aria-hidden>
          <code className="hljs" dangerouslySetInnerHTML={{ __html: html }} />
        </pre>
        <textarea
          ref={area}
          className="editor-code__input"
          spellCheck={false}
          placeholder="// code"
          value={p.code}
          onChange={(e) => change({ code: e.target.value })}
          {...stop}
        />
      </div>
    </div>
  );
}
