// The studio's chart of the shown sheet: a live preview, the chart type,
// axes and palette, and the workbook's link to a document.
import { AreaChart, BarChart3, Link2, LineChart, PieChart, ScatterChart, X } from "lucide-react";
import { lazy, Suspense, useMemo, useState, type Ref } from "react";

import { callBackend } from "../../api";
import { DocumentPickerModal } from "../../components";
import { CHART_PALETTES, isPaletteChosen, useRootTheme } from "../../engines/charts";
import type { ExtractedTable, Workbook } from "../../engines/sheets";
import {
  CHART_TYPES,
  chartDataOf,
  chooseAxes,
  documentChoices,
  withXKey,
  withYKey,
  type ChartAxes,
  type ChartChoice,
  type ChartData,
  type ChartType,
  type LinkedDocument,
} from "./chartState";

const ChartPreview = lazy(() => import("./ChartPreview"));

const TYPE_ICONS: Record<ChartType, typeof BarChart3> = { bar: BarChart3, line: LineChart, pie: PieChart, area: AreaChart, scatter: ScatterChart };
const NO_AXES: ChartAxes = { xKey: "", yKeys: [] };

export interface ChartPanelProps {
  /** The shown sheet's table, from the page's calculation; null while it is not computed yet. */
  table: ExtractedTable | null;
  workbook: Workbook;
  choice: ChartChoice;
  onChoice(next: ChartChoice): void;
  onClose(): void;
  onLink(doc: LinkedDocument): void;
  onUnlink(): void;
  /** The element holding the drawn chart, for the PNG export. */
  previewRef: Ref<HTMLDivElement>;
  fullWidth: boolean;
}

export function ChartPanel({ table, workbook, choice, onChoice, onClose, onLink, onUnlink, previewRef, fullWidth }: ChartPanelProps) {
  useRootTheme();
  const chart = useMemo<ChartData | null>(() => (table ? chartDataOf(table) : null), [table]);
  // Every new table chooses the axes again; the user's choice lasts until the next edit.
  const [held, setHeld] = useState<{ source: ChartData | null; axes: ChartAxes }>(() => ({ source: chart, axes: chart ? chooseAxes(chart) : NO_AXES }));
  let axes = held.axes;
  if (held.source !== chart) {
    axes = chart ? chooseAxes(chart) : NO_AXES;
    setHeld({ source: chart, axes });
  }
  const setAxes = (next: ChartAxes) => setHeld({ source: chart, axes: next });

  const [docs, setDocs] = useState<LinkedDocument[] | null>(null);
  const openPicker = async () => {
    let answer: unknown = [];
    try {
      answer = await callBackend("get_documents");
    } catch (err) {
      console.error("get_documents failed", err);
    }
    setDocs(documentChoices(answer));
  };

  const headers = chart?.headers ?? [];
  const hasRecords = (chart?.data.length ?? 0) > 0 && axes.xKey !== "";

  return (
    <section className={`tables-chart${fullWidth ? " tables-chart--full" : ""}`} aria-label="Chart">
      <div className="tables-chart__header">
        <h2 className="tables-chart__title">Visualization</h2>
        <button type="button" className="tables-tool" title="Close chart" aria-label="Close chart" onClick={onClose}>
          <X size={15} />
        </button>
      </div>

      <div className="tables-chart__preview" ref={previewRef}>
        {!hasRecords ? (
          <p className="tables-chart__empty">Enter data in the spreadsheet to generate a chart</p>
        ) : axes.yKeys.length === 0 ? (
          <p className="tables-chart__empty">No numeric columns to chart. Add numbers to a column (years, counts, amounts) and it will appear here.</p>
        ) : (
          <Suspense fallback={<p className="tables-chart__empty">Loading chart…</p>}>
            <ChartPreview type={choice.type} data={chart!.data} xKey={axes.xKey} yKeys={axes.yKeys} palette={choice.palette} />
          </Suspense>
        )}
      </div>

      <div className="tables-chart__settings">
        <div className="tables-chart__field" role="group" aria-labelledby="tables-chart-type">
          <span id="tables-chart-type" className="tables-chart__label">Chart Type</span>
          <div className="tables-chart__row">
            {CHART_TYPES.map(({ type, label }) => {
              const Icon = TYPE_ICONS[type];
              return (
                <button
                  key={type}
                  type="button"
                  className={`tables-tool${choice.type === type ? " tables-tool--active" : ""}`}
                  title={label}
                  aria-label={label}
                  aria-pressed={choice.type === type}
                  onClick={() => onChoice({ ...choice, type })}
                >
                  <Icon size={15} />
                </button>
              );
            })}
          </div>
        </div>

        {headers.length > 0 && (
          <>
            <label className="tables-chart__field">
              <span className="tables-chart__label">X-Axis (Labels)</span>
              <select className="tables-chart__select" value={axes.xKey} onChange={(e) => setAxes(withXKey(axes, e.target.value))}>
                {headers.map((h, i) => (
                  <option key={`${i}:${h}`} value={h}>
                    {h}
                  </option>
                ))}
              </select>
            </label>
            <fieldset className="tables-chart__field tables-chart__fieldset">
              <legend className="tables-chart__label">Y-Axis (Values)</legend>
              {headers
                .filter((h, i) => h !== axes.xKey && headers.indexOf(h) === i)
                .map((h) => (
                  <label key={h} className="tables-chart__check">
                    <input type="checkbox" checked={axes.yKeys.includes(h)} onChange={(e) => setAxes(withYKey(axes, h, e.target.checked))} />
                    <span>{h}</span>
                  </label>
                ))}
            </fieldset>
          </>
        )}

        <div className="tables-chart__field" role="group" aria-labelledby="tables-chart-palette">
          <span id="tables-chart-palette" className="tables-chart__label">Color Palette</span>
          <div className="tables-chart__row">
            {CHART_PALETTES.map((p) => {
              const colors = p.colors;
              const chosen = isPaletteChosen(colors, choice.palette);
              return (
                <button
                  key={p.name}
                  type="button"
                  className={`tables-chart__palette${chosen ? " tables-chart__palette--active" : ""}`}
                  title={p.name}
                  aria-label={p.name}
                  aria-pressed={chosen}
                  onClick={() => onChoice({ ...choice, palette: [...colors] })}
                >
                  {colors.slice(0, 4).map((c, i) => (
                    <span key={i} className="tables-chart__swatch" style={{ background: c }} />
                  ))}
                </button>
              );
            })}
          </div>
        </div>

        <div className="tables-chart__field">
          <span className="tables-chart__label">Connect to Document</span>
          {workbook.linkedDocId ? (
            <div className="tables-chart__link">
              <Link2 size={14} aria-hidden="true" />
              <span className="tables-chart__doc">{workbook.linkedDocTitle?.trim() || "Linked Document"}</span>
              <button type="button" className="ds-btn ds-btn--ghost ds-btn--sm" onClick={onUnlink}>
                Unlink
              </button>
            </div>
          ) : (
            <button type="button" className="ds-btn ds-btn--sm" onClick={() => void openPicker()}>
              <Link2 size={14} aria-hidden="true" /> Link to Document
            </button>
          )}
        </div>
      </div>

      <DocumentPickerModal
        showDocPicker={docs !== null}
        availableDocs={docs ?? []}
        title="Connect to Document"
        onClose={() => setDocs(null)}
        onLink={(id, title) => {
          onLink({ id, title });
          setDocs(null);
        }}
      />
    </section>
  );
}
