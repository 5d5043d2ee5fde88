// Typing "/" opens the insert commands under the text; the arrows move the
// highlight (wrapping at both ends), Enter runs it, Escape closes it. The
// keys are taken ahead of the editor only while the menu is open.
import { useLexicalComposerContext } from "@lexical/react/LexicalComposerContext";
import { mergeRegister } from "@lexical/utils";
import {
  $getNodeByKey,
  $isTextNode,
  COMMAND_PRIORITY_HIGH,
  KEY_ARROW_DOWN_COMMAND,
  KEY_ARROW_UP_COMMAND,
  KEY_ENTER_COMMAND,
  KEY_ESCAPE_COMMAND,
  type LexicalEditor,
} from "lexical";
import { useEffect } from "react";

import { focusEditor } from "./focusEditor";
import { matchingCommands, type InsertCommand } from "./insertCatalogue";
import { MENU_ID, optionId, SlashMenuView, type SlashMenuPlace } from "./slashMenuView";
import { $slashTrigger, type SlashTrigger } from "./slashTrigger";
import "./toolbar.css";

interface OpenMenu extends SlashMenuPlace {
  trigger: SlashTrigger;
  entries: InsertCommand[];
  highlight: number;
}

const GAP = 4;

const samePlace = (a: SlashMenuPlace, b: SlashMenuPlace) => a.left === b.left && a.top === b.top && a.anchorTop === b.anchorTop;

const sameTrigger = (a: SlashTrigger | null, b: SlashTrigger) =>
  a !== null && a.nodeKey === b.nodeKey && a.slashOffset === b.slashOffset && a.query === b.query;

/** Deletes the "/" and its query and runs the command, in one editor update. */
export function runSlashCommand(editor: LexicalEditor, trigger: SlashTrigger, command: InsertCommand): void {
  editor.update(() => {
    const node = $getNodeByKey(trigger.nodeKey);
    if (!$isTextNode(node)) return;
    const typed = node.getTextContent().slice(trigger.slashOffset, trigger.caretOffset);
    if (typed.toLowerCase() !== `/${trigger.query}`) return;
    node.spliceText(trigger.slashOffset, trigger.caretOffset - trigger.slashOffset, "", true);
    command.$insert(editor);
  }, { discrete: true });
}

function placeOf(editor: LexicalEditor, trigger: SlashTrigger): SlashMenuPlace | null {
  const el = editor.getElementByKey(trigger.nodeKey);
  if (!el) return null;
  const rect = el.getBoundingClientRect();
  return { left: rect.left, top: rect.bottom + GAP, anchorTop: rect.top };
}

export function SlashMenu(): null {
  const [editor] = useLexicalComposerContext();

  useEffect(() => {
    let open: OpenMenu | null = null;
    // The trigger Escape closed: it stays closed until the query changes.
    let dismissed: SlashTrigger | null = null;
    const root = editor.getRootElement();

    const draw = (next: OpenMenu | null) => {
      open = next;
      const target = editor.getRootElement();
      if (!next) {
        view.hide();
        target?.removeAttribute("aria-controls");
        target?.removeAttribute("aria-activedescendant");
        return;
      }
      view.show(next.entries, next.highlight, next);
      // The editor names the highlighted entry for assistive technology while the menu is open.
      target?.setAttribute("aria-controls", MENU_ID);
      target?.setAttribute("aria-activedescendant", optionId(next.entries[next.highlight].key));
    };
    const highlight = (index: number) => open && draw({ ...open, highlight: index });
    const step = (by: number) => open && highlight((open.highlight + by + open.entries.length) % open.entries.length);
    const choose = (index: number) => {
      if (!open) return;
      const { trigger, entries } = open;
      draw(null);
      runSlashCommand(editor, trigger, entries[index]);
    };
    const close = () => {
      if (!open) return;
      dismissed = open.trigger;
      draw(null);
    };

    const view = new SlashMenuView({
      onHover: highlight,
      onChoose: choose,
      onListKey: (event) => {
        if (!open) return;
        if (event.key === "ArrowDown" || event.key === "ArrowUp") step(event.key === "ArrowDown" ? 1 : -1);
        else if (event.key === "Enter") {
          choose(open.highlight);
          focusEditor(editor);
        } else if (event.key === "Escape") {
          close();
          focusEditor(editor);
        } else return;
        event.preventDefault();
      },
    });

    const refresh = () => {
      const trigger = editor.getEditorState().read($slashTrigger);
      if (!trigger || sameTrigger(dismissed, trigger) || editor.isComposing()) {
        if (!trigger) dismissed = null;
        draw(null);
        return;
      }
      dismissed = null;
      const entries = matchingCommands(trigger.query);
      const place = entries.length > 0 ? placeOf(editor, trigger) : null;
      if (!place) return draw(null);
      // An update that changes nothing the menu shows draws nothing.
      if (open && sameTrigger(open.trigger, trigger) && open.trigger.caretOffset === trigger.caretOffset && samePlace(open, place)) return;
      // Typing more starts the highlight on the first entry again, as a new query.
      const kept = open && open.trigger.query === trigger.query && open.trigger.nodeKey === trigger.nodeKey ? Math.min(open.highlight, entries.length - 1) : 0;
      draw({ trigger, entries, highlight: kept, ...place });
    };

    // The menu follows its text when the page scrolls or the window changes size.
    const follow = (event: Event) => {
      if (!open) return;
      // The list scrolling its own entries into view moves nothing.
      if (event.target instanceof Node && view.element?.contains(event.target)) return;
      const place = placeOf(editor, open.trigger);
      if (place && !samePlace(open, place)) draw({ ...open, ...place });
    };
    window.addEventListener("scroll", follow, true);
    window.addEventListener("resize", follow);

    const keyed = (handle: (event: KeyboardEvent | null) => void) => (event: KeyboardEvent | null) => {
      if (!open) return false;
      event?.preventDefault();
      handle(event);
      return true;
    };
    const unregister = mergeRegister(
      editor.registerUpdateListener(refresh),
      editor.registerCommand(KEY_ARROW_DOWN_COMMAND, keyed(() => step(1)), COMMAND_PRIORITY_HIGH),
      editor.registerCommand(KEY_ARROW_UP_COMMAND, keyed(() => step(-1)), COMMAND_PRIORITY_HIGH),
      editor.registerCommand(KEY_ENTER_COMMAND, keyed(() => open && choose(open.highlight)), COMMAND_PRIORITY_HIGH),
      editor.registerCommand(KEY_ESCAPE_COMMAND, keyed(close), COMMAND_PRIORITY_HIGH),
    );
    return () => {
      unregister();
      window.removeEventListener("scroll", follow, true);
      window.removeEventListener("resize", follow);
      view.hide();
      root?.removeAttribute("aria-controls");
      root?.removeAttribute("aria-activedescendant");
    };
  }, [editor]);

  return null;
}
