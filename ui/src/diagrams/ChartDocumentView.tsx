// A chart document inside the editor area: the type buttons, the AI
// description field, loading data from a table, the chart and its
// "Edit Chart" panel. The chart itself lives with the page, which saves it.
import { useEffect, useRef, useState } from "react";

import { generateChartConfig } from "../ai/helpers";
import { callBackend } from "../api";
import { ChartEditorPanel, ChartView, type ChartConfig } from "../engines/charts";
import { ChartTypeIcon } from "../engines/charts/ChartTypeIcon";
import { DocumentPickerModal } from "../components/DocumentPickerModal";
import { useErrorToast } from "../components/toast";
import { CHART_TYPES } from "../engines/charts";
import { boundChartConfig } from "../engines/charts/boundChart";
import { chartFromTable, readSpreadsheetList, TableDataError, tableChoices } from "./fromTable";

export interface ChartDocumentViewProps {
  chart: ChartConfig;
  onChange(next: ChartConfig): void;
}

export function ChartDocumentView({ chart, onChange }: ChartDocumentViewProps) {
  const { report } = useErrorToast();
  const [description, setDescription] = useState("");
  const [generating, setGenerating] = useState(false);
  const [editing, setEditing] = useState(false);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [tables, setTables] = useState<{ id: string; title: string }[]>([]);
  const mounted = useRef(true);
  const latest = useRef({ chart, onChange });
  latest.current = { chart, onChange };
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const generate = async () => {
    const text = description.trim();
    if (text === "" || generating) return;
    setGenerating(true);
    try {
      const answer = boundChartConfig(await generateChartConfig(text));
      if (!mounted.current) return;
      latest.current.onChange({ ...answer, title: answer.title?.trim() ? answer.title : text });
    } catch (err) {
      if (mounted.current) report("Couldn't generate chart", err);
    } finally {
      if (mounted.current) setGenerating(false);
    }
  };

  const openPicker = async () => {
    setPickerOpen(true);
    try {
      const list = tableChoices(readSpreadsheetList(await callBackend("get_spreadsheets", {})));
      if (mounted.current) setTables(list);
    } catch (err) {
      if (!mounted.current) return;
      report("Couldn't load tables", err);
      setTables([]);
    }
  };

  const pick = async (id: string) => {
    setPickerOpen(false);
    try {
      const record = readSpreadsheetList(await callBackend("get_spreadsheets", {})).find((r) => r.id === id);
      if (!record || !mounted.current) return;
      latest.current.onChange(chartFromTable(record, latest.current.chart));
    } catch (err) {
      if (!mounted.current) return;
      if (err instanceof TableDataError) report(err.title, new Error(err.message));
      else report("Couldn't load data from that table", err);
    }
  };

  return (
    <div className="chart-detail-panel">
      <div className="chart-detail-toolbar" role="toolbar" aria-label="Chart">
        <div className="chart-detail-toolbar__types">
          {CHART_TYPES.map(({ type, label }) => (
            <button
              key={type}
              type="button"
              className={`chart-type-btn${chart.type === type ? " active" : ""}`}
              title={label}
              aria-label={label}
              aria-pressed={chart.type === type}
              onClick={() => onChange({ ...chart, type })}
            >
              <ChartTypeIcon type={type} />
            </button>
          ))}
        </div>
        <div className="chart-detail-toolbar__actions">
          <input
            className="chart-ai-input"
            placeholder="Describe a chart, then press Enter (AI)…"
            aria-label="Describe a chart"
            value={description}
            onChange={(e) => setDescription(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === "Enter" && !e.nativeEvent.isComposing) {
                e.preventDefault();
                void generate();
              }
            }}
          />
          <button type="button" className="docs-export-btn" disabled={generating} onClick={() => void generate()}>
            {generating ? "Generating…" : "Generate"}
          </button>
          <button type="button" className="docs-export-btn" onClick={() => void openPicker()}>
            From Table
          </button>
          <button type="button" className="docs-export-btn" aria-expanded={editing} onClick={() => setEditing((v) => !v)}>
            Edit Data
          </button>
        </div>
      </div>
      <div className="chart-detail-canvas">
        <ChartView config={chart} />
      </div>
      {editing && (
        <div className="chart-detail-editor">
          <ChartEditorPanel config={chart} onChange={onChange} onClose={() => setEditing(false)} />
        </div>
      )}
      <DocumentPickerModal
        showDocPicker={pickerOpen}
        availableDocs={tables}
        title="Load data from a table"
        onClose={() => setPickerOpen(false)}
        onLink={(id) => void pick(id)}
      />
    </div>
  );
}
