// Dragging files over the page shows "Drop CSV file to import"; the first
// file of a drop is handed on when it is a CSV file, anything else is let be.
import { useRef, useState, type DragEvent } from "react";

import { isCsvFile } from "./io/csvImport";

const carriesFiles = (e: DragEvent) => Array.from(e.dataTransfer?.types ?? []).includes("Files");

export function useCsvDrop(onFile: (file: File) => void) {
  // Entering a child fires enter before the parent's leave: count, so the overlay does not flicker.
  const depth = useRef(0);
  const [over, setOver] = useState(false);
  const handlers = {
    onDragEnter: (e: DragEvent) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      depth.current++;
      setOver(true);
    },
    onDragOver: (e: DragEvent) => {
      if (!carriesFiles(e)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = "copy";
    },
    onDragLeave: (e: DragEvent) => {
      if (!carriesFiles(e)) return;
      depth.current = Math.max(0, depth.current - 1);
      if (depth.current === 0) setOver(false);
    },
    onDrop: (e: DragEvent) => {
      if (!carriesFiles(e)) return;
      // Kept from the browser, which would otherwise open the file in place of the page.
      e.preventDefault();
      depth.current = 0;
      setOver(false);
      const file = e.dataTransfer.files?.[0];
      if (file && isCsvFile(file)) onFile(file);
    },
  };
  return { over, handlers };
}

export function DropOverlay() {
  return (
    <div className="tables-drop" aria-hidden="true">
      <div className="tables-drop__box">Drop CSV file to import</div>
    </div>
  );
}
