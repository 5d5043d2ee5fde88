// The heights of the drawn blocks, kept from pass to pass. A block is read
// again only when an edit changed it or it is drawn at another width; a
// block the reflow only moved keeps its height, and one it cut gets
// the height the cut left, so a pass reads layout only where the user
// changed something. The browser's resize reports correct a height when a
// block is drawn at another size than the one kept (a picture that loaded,
// a cut that came out a line longer), and ask for a pass.
import type { NodeKey } from "lexical";

export interface DrawnHeight {
  /** The element drawing the block, whose resizes correct the height. */
  el: HTMLElement;
  /** The width of the page's content it was read at. */
  width: number;
  /** Layout height plus top and bottom margins, in px. */
  height: number;
  margins: number;
  /** Positioned out of the flow: it takes no room on its page. */
  absolute: boolean;
}

export interface HeightCache {
  byKey: Map<NodeKey, DrawnHeight>;
  keyOf: WeakMap<Element, NodeKey>;
  observer: ResizeObserver | null;
}

/** A cache whose `onResized` runs when a kept height turned out wrong (after the browser drew the block). */
export function createHeightCache(onResized: () => void): HeightCache {
  const cache: HeightCache = { byKey: new Map(), keyOf: new WeakMap(), observer: null };
  if (typeof ResizeObserver === "function") {
    cache.observer = new ResizeObserver((entries) => {
      let changed = false;
      for (const entry of entries) {
        const key = cache.keyOf.get(entry.target);
        const kept = key === undefined ? undefined : cache.byKey.get(key);
        if (!kept || kept.el !== entry.target) continue;
        // The box's own layout height, rounded as a read of it is.
        const box = entry.borderBoxSize?.[0]?.blockSize ?? entry.contentRect.height;
        const height = Math.round(box) + kept.margins;
        if (Math.abs(height - kept.height) < 1) continue;
        kept.height = height;
        changed = true;
      }
      if (changed) onResized();
    });
  }
  return cache;
}

/**
 * The kept height of the block drawn as `el` at `width`, or null when it
 * must be read. A block the reflow moved may be drawn by a new element (the
 * editor draws a moved block anew in some orders): it is the same block at
 * the same width, so its height holds, and the new element is watched.
 */
export function keptHeight(cache: HeightCache, key: NodeKey, el: HTMLElement, width: number): DrawnHeight | null {
  const kept = cache.byKey.get(key);
  if (!kept || kept.width !== width) return null;
  if (kept.el !== el) keepHeight(cache, key, { ...kept, el });
  return cache.byKey.get(key) ?? null;
}

export function keepHeight(cache: HeightCache, key: NodeKey, drawn: DrawnHeight): void {
  const old = cache.byKey.get(key);
  if (old && old.el !== drawn.el) cache.observer?.unobserve(old.el);
  cache.byKey.set(key, drawn);
  if (!old || old.el !== drawn.el) {
    cache.keyOf.set(drawn.el, key);
    cache.observer?.observe(drawn.el);
  }
}

/**
 * The height a cut gave a block: its margins are those of the block it came
 * from; its element is the one drawn for it now.
 */
export function keepCutHeight(cache: HeightCache, key: NodeKey, el: HTMLElement, like: DrawnHeight, height: number): void {
  keepHeight(cache, key, { el, width: like.width, height, margins: like.margins, absolute: false });
}

export function forgetHeights(cache: HeightCache, keys: Iterable<NodeKey>): void {
  for (const key of keys) {
    const old = cache.byKey.get(key);
    if (!old) continue;
    cache.observer?.unobserve(old.el);
    cache.byKey.delete(key);
  }
}

export function forgetAllHeights(cache: HeightCache): void {
  cache.observer?.disconnect();
  cache.byKey.clear();
}

export function disposeHeights(cache: HeightCache): void {
  forgetAllHeights(cache);
  cache.observer = null;
}
