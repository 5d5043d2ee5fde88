// The theme palette follows the theme: a component that shows its colours
// draws again when the root element's theme changes.
import { useEffect, useState } from "react";

export function useRootTheme(): string | null {
  const root = typeof document === "undefined" ? null : document.documentElement;
  const [theme, setTheme] = useState(() => root?.getAttribute("data-theme") ?? null);
  useEffect(() => {
    if (!root || typeof MutationObserver === "undefined") return;
    const watch = new MutationObserver(() => setTheme(root.getAttribute("data-theme")));
    watch.observe(root, { attributes: true, attributeFilter: ["data-theme"] });
    return () => watch.disconnect();
  }, [root]);
  return theme;
}
