// The slash menu's drawing, made with the page's own DOM calls rather than
// React: while the editor has the focus, every React commit walks the whole
// document's text to save and restore the selection, which on a long
// document costs more than the menu itself. Texts are set as text, never
// as markup.
import type { InsertCommand } from "./insertCatalogue";

export const MENU_ID = "lumrae-slash-menu";
export const optionId = (key: string) => `${MENU_ID}-${key}`;

export interface SlashMenuPlace {
  left: number;
  /** Where the menu hangs (4 px under the text). */
  top: number;
  /** The top of the text, to open above it when there is no room below. */
  anchorTop: number;
}

export interface SlashMenuHandlers {
  onHover(index: number): void;
  onChoose(index: number): void;
  /** Keys pressed while the list itself has the focus. */
  onListKey(event: KeyboardEvent): void;
}

const GAP = 4;

function element<K extends keyof HTMLElementTagNameMap>(tag: K, className: string, text?: string): HTMLElementTagNameMap[K] {
  const el = document.createElement(tag);
  el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

export class SlashMenuView {
  private box: HTMLDivElement | null = null;
  private list: HTMLDivElement | null = null;
  private keys = "";
  private options: HTMLDivElement[] = [];

  constructor(private readonly handlers: SlashMenuHandlers) {}

  /** The menu's element while it is shown. */
  get element(): HTMLDivElement | null {
    return this.box;
  }

  show(entries: readonly InsertCommand[], highlight: number, place: SlashMenuPlace): void {
    const box = this.box ?? this.create();
    const keys = entries.map((e) => e.key).join(" ");
    if (keys !== this.keys) this.fill(entries);
    this.options.forEach((option, i) => {
      const on = i === highlight;
      option.setAttribute("aria-selected", String(on));
      option.classList.toggle("lumrae-slash__item--active", on);
    });
    this.list?.setAttribute("aria-activedescendant", optionId(entries[highlight].key));
    this.place(box, place);
    this.options[highlight]?.scrollIntoView?.({ block: "nearest" });
  }

  hide(): void {
    this.box?.remove();
    this.box = null;
    this.list = null;
    this.keys = "";
    this.options = [];
  }

  private create(): HTMLDivElement {
    const box = element("div", "lumrae-slash");
    const label = element("div", "lumrae-panel-label", "Insert");
    label.id = `${MENU_ID}-label`;
    const list = element("div", "lumrae-slash__list");
    list.id = MENU_ID;
    list.setAttribute("role", "listbox");
    list.tabIndex = 0;
    list.setAttribute("aria-labelledby", label.id);
    list.addEventListener("keydown", (event) => this.handlers.onListKey(event));
    box.append(label, list);
    document.body.appendChild(box);
    this.box = box;
    this.list = list;
    return box;
  }

  private fill(entries: readonly InsertCommand[]): void {
    const list = this.list!;
    list.replaceChildren();
    this.options = entries.map((command, i) => {
      const option = element("div", "lumrae-slash__item");
      option.id = optionId(command.key);
      option.setAttribute("role", "option");
      const icon = element("span", "lumrae-slash__icon", command.icon);
      icon.setAttribute("aria-hidden", "true");
      const text = element("span", "lumrae-slash__text");
      text.append(element("span", "lumrae-slash__title", command.title), element("span", "lumrae-slash__hint", command.hint));
      option.append(icon, text);
      option.addEventListener("mouseenter", () => this.handlers.onHover(i));
      option.addEventListener("mousedown", (event) => {
        // A press runs the entry and leaves the focus in the editor.
        event.preventDefault();
        this.handlers.onChoose(i);
      });
      list.appendChild(option);
      return option;
    });
    this.keys = entries.map((e) => e.key).join(" ");
  }

  // Fixed to the window under the text; above it when there is no room below, and inside the window's sides.
  private place(box: HTMLDivElement, place: SlashMenuPlace): void {
    const height = box.offsetHeight;
    const below = place.top + height <= window.innerHeight - GAP || place.anchorTop - GAP - height < GAP;
    box.style.top = `${below ? place.top : place.anchorTop - GAP - height}px`;
    box.style.left = `${Math.max(GAP, Math.min(place.left, window.innerWidth - box.offsetWidth - GAP))}px`;
  }
}
