import type { CSSProperties } from "react";

import type { LibraryItem } from "./model";

// The type in the item's colour, on the same colour at low opacity.
export function TypeBadge({ item }: { item: LibraryItem }) {
  const soft = item.color.startsWith("#") ? `${item.color}22` : `color-mix(in srgb, ${item.color} 13%, transparent)`;
  const style = { "--lib-type-color": item.color, background: soft } as CSSProperties;
  return (
    <span className="lib-doc-type-badge" style={style}>
      {item.type}
    </span>
  );
}
