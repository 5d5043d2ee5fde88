// The note's formatting buttons. A press never takes the focus from the
// editor, and each shows whether its mark or block is active at the cursor.
import { useEditorState, type Editor } from "@tiptap/react";
import { Heading1, Heading2, Heading3, Link2, ListOrdered, Minus, Quote } from "lucide-react";
import { useRef, useState, type ReactNode } from "react";

import { isAllowedLinkUri } from "./noteEditor";

interface ButtonSpec {
  label: string;
  face: ReactNode;
  active?: (e: Editor) => boolean;
  run: (e: Editor) => void;
}

const chain = (e: Editor) => e.chain().focus();

const GROUPS: ButtonSpec[][] = [
  [
    { label: "Bold", face: <b>B</b>, active: (e) => e.isActive("bold"), run: (e) => chain(e).toggleBold().run() },
    { label: "Italic", face: <i>I</i>, active: (e) => e.isActive("italic"), run: (e) => chain(e).toggleItalic().run() },
  ],
  // Faces are icons or text the button's name holds, so a spoken name matches what is seen.
  ([1, 2, 3] as const).map((level) => ({
    label: `Heading ${level}`,
    face: [<Heading1 key={1} size={14} />, <Heading2 key={2} size={14} />, <Heading3 key={3} size={14} />][level - 1],
    active: (e: Editor) => e.isActive("heading", { level }),
    run: (e: Editor) => chain(e).toggleHeading({ level }).run(),
  })),
  [
    { label: "Bullet List", face: "\u2022 List", active: (e) => e.isActive("bulletList"), run: (e) => chain(e).toggleBulletList().run() },
    { label: "Numbered List", face: (
        <>
          <ListOrdered size={13} /> List
        </>
      ), active: (e) => e.isActive("orderedList"), run: (e) => chain(e).toggleOrderedList().run() },
  ],
  [
    { label: "Underline", face: <u>U</u>, active: (e) => e.isActive("underline"), run: (e) => chain(e).toggleUnderline().run() },
    { label: "Strikethrough", face: <s>S</s>, active: (e) => e.isActive("strike"), run: (e) => chain(e).toggleStrike().run() },
  ],
  [
    { label: "Quote", face: <Quote size={13} />, active: (e) => e.isActive("blockquote"), run: (e) => chain(e).toggleBlockquote().run() },
    { label: "Inline code", face: "</>", active: (e) => e.isActive("code"), run: (e) => chain(e).toggleCode().run() },
    { label: "Divider", face: <Minus size={13} />, run: (e) => chain(e).setHorizontalRule().run() },
  ],
];

const ALL = GROUPS.flat();

export function NoteToolbar({ editor }: { editor: Editor }) {
  const state = useEditorState({
    editor,
    selector: ({ editor: e }) => ({
      active: ALL.map((b) => (b.active ? b.active(e) : false)),
      link: e.isActive("link"),
      empty: e.state.selection.empty,
    }),
  });
  const [linkOpen, setLinkOpen] = useState(false);
  // What had the focus when the popover opened (the editor after a click, the
  // Link button from the keyboard): Escape and Done give the focus back to it.
  const linkOpener = useRef<HTMLElement | null>(null);
  const closeLink = () => {
    setLinkOpen(false);
    linkOpener.current?.focus();
  };
  const [href, setHref] = useState("");
  let index = 0;
  const button = (b: ButtonSpec) => {
    const active = state.active[index++];
    return (
      <button
        key={b.label}
        type="button"
        title={b.label}
        aria-label={b.label}
        aria-pressed={b.active ? active : undefined}
        className={`notes-toolbar__btn${active ? " active" : ""}`}
        onMouseDown={(ev) => ev.preventDefault()}
        onClick={() => b.run(editor)}
      >
        {b.face}
      </button>
    );
  };
  const canApply = href.trim() !== "" && (!state.empty || state.link);
  const apply = () => {
    if (!canApply) return;
    let url = href.trim();
    if (!/^[a-z][a-z0-9+.-]*:/i.test(url)) url = `https://${url}`;
    if (!isAllowedLinkUri(url)) return;
    chain(editor).extendMarkRange("link").setLink({ href: url }).run();
    setLinkOpen(false);
  };
  const [g0, g1, g2, g3, g4] = GROUPS;
  return (
    <div className="notes-toolbar" role="toolbar" aria-label="Formatting">
      {g0.map(button)}
      <span className="notes-toolbar__sep" />
      {g1.map(button)}
      <span className="notes-toolbar__sep" />
      {g2.map(button)}
      <span className="notes-toolbar__sep" />
      {g3.map(button)}
      <button
        type="button"
        title="Link"
        aria-label="Link"
        aria-pressed={state.link}
        className={`notes-toolbar__btn${state.link ? " active" : ""}`}
        onMouseDown={(ev) => ev.preventDefault()}
        onClick={() => {
          setHref(editor.getAttributes("link").href ?? "");
          if (!linkOpen) linkOpener.current = document.activeElement as HTMLElement | null;
          setLinkOpen((o) => !o);
        }}
      >
        <Link2 size={13} />
      </button>
      <span className="notes-toolbar__sep" />
      {g4.map(button)}
      {linkOpen && (
        <div
          className="notes-link-popover"
          onKeyDown={(e) => {
            if (e.key === "Escape") closeLink();
          }}
        >
          <input
            className="notes-link-popover__input"
            placeholder="Paste or type a URL, e.g. https://example.com"
            value={href}
            autoFocus
            onChange={(e) => setHref(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault();
                apply();
              }
            }}
          />
          <button type="button" className="ds-btn ds-btn--sm ds-btn--primary" disabled={!canApply} onClick={apply}>
            Apply
          </button>
          <button
            type="button"
            className="ds-btn ds-btn--sm"
            title="Remove link"
            onClick={() => {
              chain(editor).extendMarkRange("link").unsetLink().run();
              setLinkOpen(false);
            }}
          >
            Remove
          </button>
          <button type="button" className="ds-btn ds-btn--sm" onClick={closeLink}>
            Done
          </button>
          {state.empty && !state.link && <p className="notes-link-popover__hint">Select some text first to add a link.</p>}
        </div>
      )}
    </div>
  );
}
