// One text mark's toggle: its letter, its title (with the shortcut where it
// has one) and its pressed state.
import type { LexicalEditor } from "lexical";
import type { ReactNode } from "react";

import { keyHint } from "../../../components/keyHint";
import { toggleMark, type Mark } from "./selectionFormat";

const MARK_LOOK: Record<Mark, { label: ReactNode; title: () => string }> = {
  bold: { label: <b>B</b>, title: () => `Bold (${keyHint("Mod+B")})` },
  italic: { label: <i>I</i>, title: () => `Italic (${keyHint("Mod+I")})` },
  underline: { label: <u>U</u>, title: () => `Underline (${keyHint("Mod+U")})` },
  strikethrough: { label: <s>S</s>, title: () => "Strikethrough" },
  code: { label: "<>", title: () => "Inline code" },
  highlight: { label: "Hi", title: () => "Highlight" },
  subscript: { label: <>X<sub>2</sub></>, title: () => "Subscript" },
  superscript: { label: <>X<sup>2</sup></>, title: () => "Superscript" },
};

export const markTitle = (mark: Mark) => MARK_LOOK[mark].title();

export function MarkButton({ editor, mark, active }: { editor: LexicalEditor; mark: Mark; active: boolean }) {
  const title = markTitle(mark);
  return (
    <button
      type="button"
      className={active ? "lumrae-toolicon active" : "lumrae-toolicon"}
      title={title}
      aria-pressed={active}
      data-mark={mark}
      onMouseDown={(event) => event.preventDefault()}
      onClick={() => toggleMark(editor, mark)}
    >
      {/* The letter is a picture of the mark; the name is said in words. */}
      <span aria-hidden>{MARK_LOOK[mark].label}</span>
      <span className="sr-only">{title}</span>
    </button>
  );
}
