// The text being typed into a cell, shared by the cell editor and the
// formula bar. Kept outside React state so a keystroke redraws those two
// fields and not the grid.
import { useSyncExternalStore } from "react";

export interface Draft {
  get(): string;
  set(text: string): void;
  subscribe(listener: () => void): () => void;
}

export function createDraft(): Draft {
  let text = "";
  const listeners = new Set<() => void>();
  return {
    get: () => text,
    set(next) {
      if (next === text) return;
      text = next;
      for (const l of [...listeners]) l();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}

export function useDraft(draft: Draft): string {
  return useSyncExternalStore(draft.subscribe, draft.get, draft.get);
}
