// The bytes of the item being previewed; an answer for an item no longer
// shown is dropped.
import { useEffect, useState } from "react";

import { errorText } from "../services/saveWriter";
import { readItemBytes } from "./fileBytes";
import type { LibraryItem } from "./model";

export type Loaded<T> = { status: "loading" } | { status: "failed"; error: string } | { status: "ready"; value: T };

/** The item's content, converted; leaving the preview aborts a conversion still running. */
export function useItemContent<T>(item: LibraryItem, convert: (bytes: Uint8Array, signal: AbortSignal) => Promise<T>, logAs: string): Loaded<T> {
  const [state, setState] = useState<Loaded<T>>({ status: "loading" });
  useEffect(() => {
    let live = true;
    const stop = new AbortController();
    setState({ status: "loading" });
    readItemBytes(item)
      .then((bytes) => convert(bytes, stop.signal))
      .then(
        (value) => live && setState({ status: "ready", value }),
        (err) => {
          if (!live) return;
          console.error(logAs, err);
          setState({ status: "failed", error: errorText(err) });
        },
      );
    return () => {
      live = false;
      stop.abort();
    };
    // The converter is fixed per preview kind; only the item starts a new read.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [item]);
  return state;
}
