// The frame of a side panel that lists records under two or more tabs:
// title with a close button, the tabs, then "Loading…", the empty text or
// the list.
import { X } from "lucide-react";
import type { KeyboardEvent, ReactNode, RefObject } from "react";

import { panelClass, type PanelPhase } from "./usePanelState";

export interface PanelTab<T extends string> {
  id: T;
  label: ReactNode;
}

export function TabbedListPanel<T extends string>(props: {
  name: string;
  title: string;
  phase: PanelPhase;
  onClose: () => void;
  panelRef: RefObject<HTMLElement | null>;
  onKeyDown: (e: KeyboardEvent) => void;
  tabs: ReadonlyArray<PanelTab<T>>;
  tab: T;
  onTab: (tab: T) => void;
  loading: boolean;
  // Shown in place of the list when it has nothing.
  empty: ReactNode | null;
  children: ReactNode;
}) {
  const { name, title, phase, onClose, panelRef, onKeyDown, tabs, tab, onTab, loading, empty, children } = props;
  return (
    <section ref={panelRef} className={panelClass(name, phase)} aria-label={title} tabIndex={-1} onKeyDown={onKeyDown}>
      <header className="panel__header">
        <h2 className="panel__title">{title}</h2>
        <button type="button" className="panel__icon-btn" aria-label="Close" title="Close" onClick={onClose}>
          <X size={14} />
        </button>
      </header>
      <div className="panel__tabs" role="tablist">
        {tabs.map((t) => (
          <button
            key={t.id}
            type="button"
            role="tab"
            aria-selected={tab === t.id}
            data-autofocus={tab === t.id ? "" : undefined}
            className={tab === t.id ? "panel__tab panel__tab--active" : "panel__tab"}
            onClick={() => onTab(t.id)}
          >
            {t.label}
          </button>
        ))}
      </div>
      <div className="panel__body">
        {loading ? <p className="panel__empty">Loading…</p> : empty !== null ? <p className="panel__empty">{empty}</p> : children}
      </div>
    </section>
  );
}
