// The studio's Export menu: the shown sheet as CSV, the whole workbook as
// an Excel package and, while the chart is shown, the chart as a picture.
import { ChevronDown, Download } from "lucide-react";

import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../components/DropdownMenu";
import { useErrorToast } from "../components/toast";
import type { DownloadResult } from "../files/download";
import type { Workbook } from "../engines/sheets";
import { exportSheetCsv } from "./io/csvExport";
import { exportWorkbookXlsx } from "./io/xlsx";

export interface ExportMenuProps {
  /** The workbook as it is when an item is chosen. */
  getWorkbook: () => Workbook | null;
  /** Shown as "Export Chart as PNG" only when given. */
  onExportChartPng?: () => void;
}

export function ExportMenu({ getWorkbook, onExportChartPng }: ExportMenuProps) {
  const { report } = useErrorToast();
  const run = async (what: string, job: (wb: Workbook) => Promise<DownloadResult | null>) => {
    const wb = getWorkbook();
    if (!wb) return;
    try {
      const result = await job(wb);
      if (result && result.saved === false) report(`${what} was not saved`, result.error);
    } catch (err) {
      report(`${what} failed`, err);
    }
  };
  return (
    // Not modal: a press outside closes the menu and still lands where it was aimed.
    <DropdownMenu modal={false}>
      <DropdownMenuTrigger asChild>
        <button type="button" className="tables-tool tables-tool--labelled" title="Export">
          <Download size={15} aria-hidden="true" />
          <span>Export</span>
          <ChevronDown size={12} aria-hidden="true" />
        </button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="tables-export-menu">
        <DropdownMenuItem onSelect={() => void run("CSV export", exportSheetCsv)}>Export as CSV</DropdownMenuItem>
        {onExportChartPng && <DropdownMenuItem onSelect={onExportChartPng}>Export Chart as PNG</DropdownMenuItem>}
        <DropdownMenuItem onSelect={() => void run("Excel export", exportWorkbookXlsx)}>Export as Excel (.xlsx)</DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
