// The side drawer a block edits in: attached to the page body, outside the
// editor, so the editor's keys and the frame's presses stay out of it.
import type { ReactNode } from "react";
import { createPortal } from "react-dom";

const stop = (e: { stopPropagation(): void }) => e.stopPropagation();

export function EditDrawer({ label, children }: { label: string; children: ReactNode }) {
  // React events bubble through portals to the block: stop them at the drawer.
  return createPortal(
    <div className="docs-edit-drawer" role="dialog" aria-modal="false" aria-label={label} onMouseDown={stop} onKeyDown={stop} onPaste={stop}>
      {children}
    </div>,
    document.body,
  );
}
