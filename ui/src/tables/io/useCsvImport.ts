// `importCsvFile`: into the shown sheet of the open workbook (one undo step,
// saved), or, with none open, as a new workbook. A file that cannot be read
// is said so and changes nothing.
import { useCallback } from "react";

import { useToast } from "../../components/toast";
import type { WorkbookLibrary } from "../useWorkbookLibrary";
import { readCsvFile, withImportedCells, workbookFromCsv, type CsvFile } from "./csvImport";

export function useCsvImport(lib: WorkbookLibrary, commitEdit: () => void) {
  const { toast } = useToast();
  return useCallback(
    async (file: CsvFile) => {
      const read = await readCsvFile(file);
      if (!read.ok) {
        console.error("CSV parse error:", read.error);
        toast({ title: `Could not import ${file.name}`, description: read.error, variant: "destructive", duration: 6000 });
        return;
      }
      if (!read.cells) return;
      const cells = read.cells;
      if (lib.current.current.active) {
        commitEdit();
        lib.change((wb) => withImportedCells(wb, cells, new Date().toISOString()));
      } else lib.openNewWorkbook(workbookFromCsv(file.name, cells));
    },
    [lib, commitEdit, toast],
  );
}
