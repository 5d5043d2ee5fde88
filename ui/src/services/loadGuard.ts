// A list a page edits and saves whole (project tasks, attachments, model
// notes) counts as loaded only for the key it was loaded for. Until then
// the page takes no changes and sends no save, since an empty list in
// place of a failed or pending load would be written over the stored one.
// Only the latest-started load is applied: an answer for an older key, or
// an older try of the same key, is dropped.
import { useCallback, useEffect, useRef, useSyncExternalStore } from "react";

import { errorText } from "./saveWriter";

export type LoadState<T> =
  | { status: "idle" }
  | { status: "loading"; key: string }
  | { status: "loaded"; key: string; value: T }
  | { status: "failed"; key: string; error: string };

export interface LoadGuard<T> {
  /** Starts a load for `key`; answers the state it left (a stale load answers the newer state unchanged). */
  load(key: string, loader: (key: string) => Promise<T>): Promise<LoadState<T>>;
  state(): LoadState<T>;
  /** True only when the list shown was loaded for `key`. */
  canSave(key: string): boolean;
  /** Replaces the loaded value after a local change; ignored unless loaded for `key`. */
  update(key: string, value: T): boolean;
  reset(): void;
  subscribe(listener: () => void): () => void;
}

export function createLoadGuard<T>(): LoadGuard<T> {
  let current: LoadState<T> = { status: "idle" };
  let generation = 0;
  const listeners = new Set<() => void>();
  const set = (next: LoadState<T>) => {
    current = next;
    for (const l of [...listeners]) l();
  };

  return {
    async load(key, loader) {
      const mine = ++generation;
      set({ status: "loading", key });
      let next: LoadState<T>;
      try {
        next = { status: "loaded", key, value: await loader(key) };
      } catch (err) {
        next = { status: "failed", key, error: errorText(err) };
      }
      if (mine !== generation) return current;
      set(next);
      return next;
    },
    state: () => current,
    canSave: (key) => current.status === "loaded" && current.key === key,
    update(key, value) {
      if (current.status !== "loaded" || current.key !== key) return false;
      set({ status: "loaded", key, value });
      return true;
    },
    reset() {
      generation++;
      set({ status: "idle" });
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
  };
}

export interface GuardedLoad<T> {
  state: LoadState<T>;
  /** The value, only when it was loaded for the current key. */
  value: T | undefined;
  loaded: boolean;
  error: string | null;
  retry: () => void;
  guard: LoadGuard<T>;
}

/** Loads `key` (none: nothing) and reloads when it changes; the page reads `loaded` before any change or save. */
export function useGuardedLoad<T>(key: string | null, loader: (key: string) => Promise<T>): GuardedLoad<T> {
  const guardRef = useRef<LoadGuard<T> | null>(null);
  guardRef.current ??= createLoadGuard<T>();
  const guard = guardRef.current;
  const loaderRef = useRef(loader);
  loaderRef.current = loader;
  const state = useSyncExternalStore(guard.subscribe, guard.state, guard.state);

  const start = useCallback(() => {
    if (key === null) guard.reset();
    else void guard.load(key, (k) => loaderRef.current(k));
  }, [guard, key]);
  useEffect(start, [start]);

  const forKey = state.status !== "idle" && state.key === key;
  return {
    state,
    value: forKey && state.status === "loaded" ? state.value : undefined,
    loaded: forKey && state.status === "loaded",
    error: forKey && state.status === "failed" ? state.error : null,
    retry: start,
    guard,
  };
}
