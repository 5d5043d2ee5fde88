// The hidden file chooser behind "add a picture" buttons. Its value is
// cleared after each choice, so the same file can be chosen again.
import type { RefObject } from "react";

export function PictureInput({ inputRef, testId, onPick }: { inputRef: RefObject<HTMLInputElement | null>; testId: string; onPick: (file: File) => void }) {
  return (
    <input
      ref={inputRef}
      type="file"
      accept="image/*"
      hidden
      data-testid={testId}
      onChange={(e) => {
        const file = e.target.files?.[0];
        e.target.value = "";
        if (file) onPick(file);
      }}
    />
  );
}
