// A dialog opened by something other than its own trigger element gives
// the focus back to nothing when it closes; these handlers note what had
// the focus as it opens and give the focus back to that as it closes.
import { useMemo, useRef } from "react";

export interface FocusReturn {
  onOpenAutoFocus: () => void;
  onCloseAutoFocus: (event: Event) => void;
}

export function useFocusReturn(): FocusReturn {
  const opener = useRef<HTMLElement | null>(null);
  return useMemo(
    () => ({
      onOpenAutoFocus: () => {
        const el = document.activeElement;
        opener.current = el instanceof HTMLElement && el !== document.body ? el : null;
      },
      onCloseAutoFocus: (event: Event) => {
        const el = opener.current;
        opener.current = null;
        if (!el?.isConnected) return;
        event.preventDefault();
        el.focus();
      },
    }),
    [],
  );
}
