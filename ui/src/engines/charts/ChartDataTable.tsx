// The "Data" section: the columns as name fields, one row of cell fields
// per data row, and the row and column buttons.
import { cellOf, chartColumns, chartRows, type ChartConfig } from "./chartConfig";
import { CellField, ColumnNameField } from "./DataTableFields";
import { addColumn, addRow, deleteRow, editCell, pastedGrid, pasteGrid, renameColumn } from "./dataTable";

// A definition may hold any number of rows; the table shows this many (the rest stay in the data).
export const MAX_TABLE_ROWS = 500;

export interface ChartDataTableProps {
  config: ChartConfig;
  onChange(next: ChartConfig): void;
}

export function ChartDataTable({ config, onChange }: ChartDataTableProps) {
  const columns = chartColumns(config);
  const rows = chartRows(config);
  const shown = rows.slice(0, MAX_TABLE_ROWS);
  const change = (next: ChartConfig) => {
    if (next !== config) onChange(next);
  };
  const paste = (row: number, column: string, text: string) => {
    const grid = pastedGrid(text);
    if (!grid) return false;
    change(pasteGrid(config, row, column, grid));
    return true;
  };

  return (
    <>
      <div className="chart-data-table-wrap">
        <table className="chart-data-table">
          <thead>
            <tr>
              {columns.map((c, i) => (
                <th key={`${i}:${c}`}>
                  <ColumnNameField name={c} label={`Column ${i + 1} name`} onRename={(to) => change(renameColumn(config, c, to))} />
                </th>
              ))}
              <th aria-hidden="true" />
            </tr>
          </thead>
          <tbody>
            {shown.map((row, r) => (
              <tr key={r} className="chart-data-row">
                {columns.map((c, i) => (
                  <td key={`${i}:${c}`}>
                    <CellField
                      value={cellOf(row, c)}
                      label={`${c}, row ${r + 1}`}
                      onText={(text) => change(editCell(config, r, c, text))}
                      onPasteText={(text) => paste(r, c, text)}
                    />
                  </td>
                ))}
                <td className="chart-data-row__end">
                  <button type="button" className="row-delete-btn" title="Delete row" onClick={() => change(deleteRow(config, r))}>
                    ×
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {rows.length > shown.length && (
        <p className="chart-data-more">
          Showing the first {shown.length.toLocaleString("en-US")} of {rows.length.toLocaleString("en-US")} rows.
        </p>
      )}
      <div className="chart-table-actions">
        <button type="button" className="chart-table-action-btn" onClick={() => change(addRow(config))}>
          + Row
        </button>
        <button type="button" className="chart-table-action-btn" onClick={() => change(addColumn(config))}>
          + Column
        </button>
      </div>
    </>
  );
}
