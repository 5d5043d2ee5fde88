// Whether the page is being printed. The grid draws only the lines in view,
// so while printing it draws every line instead; `beforeprint` renders at
// once, since the browser lays out the printed page right after it returns.
import { useEffect, useState } from "react";
import { flushSync } from "react-dom";

export function usePrinting(): boolean {
  const [printing, setPrinting] = useState(false);
  useEffect(() => {
    const query = typeof window.matchMedia === "function" ? window.matchMedia("print") : null;
    let before = false;
    const update = () => {
      const next = before || Boolean(query?.matches);
      flushSync(() => setPrinting(next));
    };
    const onBefore = () => ((before = true), update());
    const onAfter = () => ((before = false), update());
    window.addEventListener("beforeprint", onBefore);
    window.addEventListener("afterprint", onAfter);
    query?.addEventListener?.("change", update);
    if (query?.matches) setPrinting(true);
    return () => {
      window.removeEventListener("beforeprint", onBefore);
      window.removeEventListener("afterprint", onAfter);
      query?.removeEventListener?.("change", update);
    };
  }, []);
  return printing;
}
