// The toolbar over selected text: block type, marks, alignment, link and
// "More formatting". A mouse press on it leaves the focus in the editor;
// from the keyboard, Alt+F10 moves into it, the arrows move between its
// buttons and Escape goes back to the text.
import { useLexicalComposerContext } from "@lexical/react/LexicalComposerContext";
import { mergeRegister } from "@lexical/utils";
import { $getSelection, $isRangeSelection, COMMAND_PRIORITY_LOW, KEY_DOWN_COMMAND, type LexicalEditor } from "lexical";
import { AlignCenter, AlignJustify, AlignLeft, AlignRight, Link, Unlink } from "lucide-react";
import { useCallback, useEffect, useId, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";

import { focusEditor } from "./focusEditor";
import { askAndLink, removeLink } from "./linkCommand";
import { MarkButton } from "./MarkButton";
import { MoreFormatting } from "./MoreFormatting";
import { usePromptDialog } from "./PromptDialog";
import {
  $blockTypeOf,
  $readSelectionFormat,
  setAlignment,
  setBlockType,
  type Alignment,
  type BlockTypeChoice,
  type Mark,
  type SelectionFormatState,
} from "./selectionFormat";
import { useDismiss } from "./useDismiss";
import "./toolbar.css";

type Rect = { left: number; right: number; top: number; bottom: number };

interface Shown {
  rect: Rect;
  format: SelectionFormatState;
  blockType: BlockTypeChoice;
}

/** What the toolbar draws; equal states are not drawn again (while the editor has the focus, every React drawing walks the document's text). */
interface Drawn {
  format: SelectionFormatState;
  blockType: BlockTypeChoice;
  key: string;
}

const EDGE = 8;
const MAIN_MARKS: Mark[] = ["bold", "italic", "underline", "strikethrough", "code", "highlight", "subscript", "superscript"];
const BLOCK_TYPES: [BlockTypeChoice, string][] = [
  ["p", "Paragraph"],
  ["h1", "Heading 1"],
  ["h2", "Heading 2"],
  ["h3", "Heading 3"],
  ["quote", "Quote"],
];
const ALIGNMENTS: [Alignment, string, typeof AlignLeft][] = [
  ["left", "Align left", AlignLeft],
  ["center", "Align center", AlignCenter],
  ["right", "Align right", AlignRight],
  ["justify", "Justify", AlignJustify],
];

/** Where the toolbar goes: centred over the selection, inside the editor's sides, below the text when there is no room above. */
export function toolbarPlace(
  selection: Rect,
  editorBox: { left: number; right: number },
  size: { width: number; height: number },
  windowWidth: number,
): { left: number; top: number } {
  const min = Math.max(EDGE, editorBox.left + EDGE);
  const max = Math.min(windowWidth - EDGE, editorBox.right - EDGE) - size.width;
  const centre = (selection.left + selection.right) / 2;
  const left = Math.max(min, Math.min(max, centre - size.width / 2));
  const above = selection.top - size.height - EDGE;
  return { left, top: above < EDGE ? selection.bottom + EDGE : above };
}

function readShown(editor: LexicalEditor): Shown | null {
  const read = editor.getEditorState().read(() => {
    const selection = $getSelection();
    if (!$isRangeSelection(selection) || selection.isCollapsed()) return null;
    return { format: $readSelectionFormat(), blockType: $blockTypeOf(selection) };
  });
  if (!read) return null;
  const dom = window.getSelection();
  const root = editor.getRootElement();
  if (!dom || dom.rangeCount === 0 || !root || !root.contains(dom.anchorNode)) return null;
  const rect = dom.getRangeAt(0).getBoundingClientRect();
  if (rect.width === 0) return null;
  return { rect: { left: rect.left, right: rect.right, top: rect.top, bottom: rect.bottom }, ...read };
}

const keepFocus = (event: React.MouseEvent) => {
  // Selects need the press to open; everything else leaves the focus where it is.
  if (!(event.target instanceof HTMLSelectElement) && !(event.target instanceof HTMLInputElement)) event.preventDefault();
};

export function FloatingToolbar() {
  const [editor] = useLexicalComposerContext();
  const [shown, setShown] = useState<Drawn | null>(null);
  // Where the selection is, kept apart from what is drawn: a selection that moves moves the bar without drawing it again.
  const rect = useRef<Rect | null>(null);
  const [moreOpen, setMoreOpen] = useState(false);
  const moreFromKeyboard = useRef(false);
  const bar = useRef<HTMLDivElement>(null);
  const moreBox = useRef<HTMLSpanElement>(null);
  const focusInside = useRef(false);
  const moreId = useId();
  const { dialog, ask } = usePromptDialog();

  const place = useCallback(() => {
    const el = bar.current;
    const root = editor.getRootElement();
    if (!el || !rect.current || !root) return;
    const at = toolbarPlace(rect.current, root.getBoundingClientRect(), { width: el.offsetWidth, height: el.offsetHeight }, window.innerWidth);
    el.style.left = `${at.left}px`;
    el.style.top = `${at.top}px`;
  }, [editor]);

  const refresh = useCallback(() => {
    const next = readShown(editor);
    if (next) {
      rect.current = next.rect;
      const key = JSON.stringify([next.format, next.blockType]);
      setShown((prev) => (prev && prev.key === key ? prev : { format: next.format, blockType: next.blockType, key }));
      place();
    } else if (!focusInside.current) {
      setShown(null);
      setMoreOpen(false);
    }
  }, [editor, place]);

  useEffect(
    () =>
      mergeRegister(
        editor.registerUpdateListener(() => refresh()),
        editor.registerCommand(
          KEY_DOWN_COMMAND,
          (event) => {
            if (!(event.altKey && event.key === "F10")) return false;
            const first = bar.current?.querySelector<HTMLElement>("select, button");
            if (!first) return false;
            event.preventDefault();
            first.focus();
            return true;
          },
          COMMAND_PRIORITY_LOW,
        ),
      ),
    [editor, refresh],
  );

  const open = shown !== null;
  useEffect(() => {
    if (!open) return;
    window.addEventListener("scroll", refresh, true);
    window.addEventListener("resize", refresh);
    return () => {
      window.removeEventListener("scroll", refresh, true);
      window.removeEventListener("resize", refresh);
    };
  }, [open, refresh]);

  useDismiss(moreBox, moreOpen, () => setMoreOpen(false), () => moreBox.current?.querySelector<HTMLElement>("button")?.focus());

  useLayoutEffect(() => {
    if (shown) place();
  }, [shown, place]);

  const onKeyDown = (event: React.KeyboardEvent) => {
    if (event.key === "Escape" && !moreOpen) {
      event.preventDefault();
      focusEditor(editor);
      return;
    }
    if (event.key !== "ArrowRight" && event.key !== "ArrowLeft") return;
    if (event.target instanceof HTMLSelectElement || event.target instanceof HTMLInputElement) return;
    const controls = [...(bar.current?.querySelectorAll<HTMLElement>(".lumrae-toolbar__main select, .lumrae-toolbar__main button") ?? [])].filter(
      (c) => !c.closest(".lumrae-more-format") && !(c as HTMLButtonElement).disabled,
    );
    const at = controls.indexOf(event.target as HTMLElement);
    if (at < 0) return;
    event.preventDefault();
    controls[(at + (event.key === "ArrowRight" ? 1 : -1) + controls.length) % controls.length].focus();
  };

  const format = shown?.format;
  return (
    <>
      {shown && format
        ? createPortal(
            <div
              ref={bar}
              className="lumrae-toolbar"
              role="toolbar"
              aria-label="Text formatting"
              style={{ left: 0, top: 0 }}
              onMouseDown={keepFocus}
              onKeyDown={onKeyDown}
              onFocus={() => (focusInside.current = true)}
              onBlur={(event) => {
                focusInside.current = bar.current?.contains(event.relatedTarget as Node | null) ?? false;
              }}
            >
              <div className="lumrae-toolbar__main">
                <span className="lumrae-toolbar__group">
                  <select
                    className="lumrae-toolselect"
                    title="Block type"
                    aria-label="Block type"
                    value={shown.blockType}
                    onChange={(event) => setBlockType(editor, event.target.value as BlockTypeChoice)}
                  >
                    {BLOCK_TYPES.map(([value, label]) => (
                      <option key={value} value={value}>
                        {label}
                      </option>
                    ))}
                  </select>
                </span>
                <span className="lumrae-toolbar__rule" aria-hidden />
                <span className="lumrae-toolbar__group">
                  {MAIN_MARKS.map((mark) => (
                    <MarkButton key={mark} editor={editor} mark={mark} active={format.marks[mark]} />
                  ))}
                </span>
                <span className="lumrae-toolbar__rule" aria-hidden />
                <span className="lumrae-toolbar__group">
                  {ALIGNMENTS.map(([value, title, Icon]) => (
                    <button
                      key={value}
                      type="button"
                      className={format.align === value ? "lumrae-toolicon active" : "lumrae-toolicon"}
                      title={title}
                      aria-label={title}
                      aria-pressed={format.align === value}
                      onClick={() => setAlignment(editor, value)}
                    >
                      <Icon size={16} aria-hidden />
                    </button>
                  ))}
                </span>
                <span className="lumrae-toolbar__rule" aria-hidden />
                <span className="lumrae-toolbar__group">
                  <button type="button" className="lumrae-toolicon" title="Insert link" aria-label="Insert link" onClick={() => void askAndLink(editor, ask)}>
                    <Link size={16} aria-hidden />
                  </button>
                  {format.hasLink ? (
                    <button type="button" className="lumrae-toolicon" title="Remove link" aria-label="Remove link" onClick={() => removeLink(editor)}>
                      <Unlink size={16} aria-hidden />
                    </button>
                  ) : null}
                  <span ref={moreBox} className="lumrae-toolbar__more">
                    <button
                      type="button"
                      className={moreOpen ? "lumrae-toolicon active" : "lumrae-toolicon"}
                      title="More formatting"
                      aria-label="More formatting"
                      aria-haspopup="true"
                      aria-expanded={moreOpen}
                      aria-controls={moreOpen ? moreId : undefined}
                      onMouseDown={() => (moreFromKeyboard.current = false)}
                      onKeyDown={(event) => {
                        if (event.key === "Enter" || event.key === " ") moreFromKeyboard.current = true;
                      }}
                      onClick={() => setMoreOpen(!moreOpen)}
                    >
                      ⋯
                    </button>
                    {moreOpen ? <MoreFormatting editor={editor} format={format} id={moreId} focusFirst={moreFromKeyboard.current} /> : null}
                  </span>
                </span>
              </div>
            </div>,
            document.body,
          )
        : null}
      {dialog}
    </>
  );
}
