// The studio's "Import": a hidden file chooser for one CSV file, emptied
// after each choice so the same file can be chosen again.
import { FileUp } from "lucide-react";
import { useRef } from "react";

export function ImportButton({ onFile }: { onFile: (file: File) => void }) {
  const input = useRef<HTMLInputElement | null>(null);
  return (
    <>
      <input
        ref={input}
        type="file"
        accept=".csv,text/csv"
        hidden
        aria-hidden="true"
        tabIndex={-1}
        data-tables-import
        onChange={(e) => {
          const file = e.target.files?.[0];
          e.target.value = "";
          if (file) onFile(file);
        }}
      />
      <button type="button" className="tables-tool tables-tool--labelled" title="Import a CSV file into this sheet" onClick={() => input.current?.click()}>
        <FileUp size={15} aria-hidden="true" />
        <span>Import</span>
      </button>
    </>
  );
}
