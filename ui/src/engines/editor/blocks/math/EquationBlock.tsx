// An equation: inline, a small box that flows with the text; as a block,
// a framed card with its own header. Typing changes only the working text;
// ending the edit (Enter, Escape, leaving the field) writes it.
import type { LexicalEditor, NodeKey } from "lexical";
import { useEffect, useRef, useState, type KeyboardEvent } from "react";

import type { JsonObject } from "../../format/json";
import { BlockFrame } from "../frame/BlockFrame";
import { placementOf } from "../frame/placement";
import { removeBlock } from "../frame/removeBlock";
import { unlayeredFields } from "../unlayered";
import { keepInField, updatePayload } from "../usePayload";
import { expressionOf, mathModeOf } from "./mathNode";
import { useTypeset, type Typeset } from "./useTypeset";
import "./equation.css";

interface EquationProps {
  editor: LexicalEditor;
  nodeKey: NodeKey;
  payload: JsonObject;
}

type Field = HTMLInputElement | HTMLTextAreaElement;

function useEquationEditing({ editor, nodeKey, payload }: EquationProps) {
  const stored = expressionOf(payload);
  const [working, setWorking] = useState(stored);
  const [editing, setEditing] = useState(false);
  // Enter ends the edit and the field then loses the focus: write once.
  const editingNow = useRef(false);
  // One ref for either field: the inline input or the block's text area.
  const field = useRef<HTMLInputElement & HTMLTextAreaElement>(null);

  // A stored change from outside (undo, reload) replaces the working text
  // unless the user is typing in it.
  useEffect(() => {
    if (!editingNow.current) setWorking(stored);
  }, [stored]);

  useEffect(() => {
    if (!editing) return;
    field.current?.focus();
    field.current?.select();
  }, [editing]);

  const start = () => {
    editingNow.current = true;
    setEditing(true);
  };
  const finish = (extra: JsonObject = {}) => {
    const wasEditing = editingNow.current;
    editingNow.current = false;
    setEditing(false);
    const change: JsonObject = wasEditing && working !== stored ? { expression: working, ...extra } : extra;
    if (Object.keys(change).length > 0) updatePayload(editor, nodeKey, change);
  };
  const fieldProps = {
    ref: field,
    value: working,
    onChange: (e: { target: { value: string } }) => setWorking(e.target.value),
    onBlur: () => finish(),
    ...keepInField,
    // A press in the field places the caret; it must not start the frame's move.
    onMouseDown: (e: { stopPropagation(): void }) => e.stopPropagation(),
    onKeyDown: (e: KeyboardEvent<Field>) => {
      e.stopPropagation();
      if ((e.key === "Enter" && !e.shiftKey) || e.key === "Escape") {
        e.preventDefault();
        finish();
      }
    },
  };
  return { working, editing, start, finish, fieldProps };
}

/** The typeset formula, the plain text while none is ready, or the placeholder for nothing. */
function Formula({ typeset, expression, onClick, className }: { typeset: Typeset; expression: string; onClick?: () => void; className: string }) {
  if (expression.trim() === "") {
    return (
      <span className={`${className} editor-equation__empty`} onClick={onClick}>
        Type an equation
      </span>
    );
  }
  const failed = typeset.error !== null;
  const classes = `${className}${failed ? " editor-equation--error" : ""}`;
  const title = failed ? (typeset.error ?? undefined) : undefined;
  if (typeset.html === "") {
    return (
      <span className={classes} title={title} onClick={onClick}>
        {expression}
      </span>
    );
  }
  // KaTeX's output with trust off is the one HTML this page takes from a document.
  return <span className={classes} title={title} onClick={onClick} dangerouslySetInnerHTML={{ __html: typeset.html }} />;
}

function InlineEquation(props: EquationProps) {
  const { working, editing, start, fieldProps } = useEquationEditing(props);
  const typeset = useTypeset(working, false, editing);
  return (
    <span className="editor-equation-inline" onDoubleClick={editing ? undefined : start}>
      {editing ? (
        <input
          className="editor-equation-inline__field"
          placeholder="E = mc^2"
          aria-label="Equation"
          spellCheck={false}
          size={Math.min(60, Math.max(8, working.length + 1))}
          {...fieldProps}
        />
      ) : (
        <Formula typeset={typeset} expression={working} onClick={start} className="editor-equation__formula" />
      )}
    </span>
  );
}

function BlockEquation(props: EquationProps) {
  const { editor, nodeKey, payload } = props;
  const { working, editing, start, finish, fieldProps } = useEquationEditing(props);
  const typeset = useTypeset(working, true, editing);
  // Header buttons keep the focus in the field, so leaving it does not end the edit first.
  const keepFocus = (e: { preventDefault(): void }) => e.preventDefault();
  return (
    <BlockFrame
      placement={placementOf(payload)}
      onChange={(next) => updatePayload(editor, nodeKey, unlayeredFields(next))}
      onDelete={() => removeBlock(editor, nodeKey)}
    >
      <div className="editor-equation" onDoubleClick={editing ? undefined : start}>
        <div className="editor-equation__header">
          <span>Equation</span>
          <span className="editor-equation__actions">
            <button type="button" title="Show inline with text" onMouseDown={keepFocus} onClick={() => finish({ mode: "inline" })}>
              inline
            </button>
            <button type="button" onMouseDown={keepFocus} onClick={() => (editing ? finish() : start())}>
              {editing ? "Done" : "Edit"}
            </button>
          </span>
        </div>
        {editing ? (
          <textarea className="editor-equation__field" placeholder="\frac{a}{b}" aria-label="Equation" spellCheck={false} {...fieldProps} />
        ) : (
          <div className="editor-equation__body">
            <Formula typeset={typeset} expression={working} className="editor-equation__formula" />
          </div>
        )}
      </div>
    </BlockFrame>
  );
}

export function EquationBlock(props: EquationProps) {
  return mathModeOf(props.payload) === "block" ? <BlockEquation {...props} /> : <InlineEquation {...props} />;
}
