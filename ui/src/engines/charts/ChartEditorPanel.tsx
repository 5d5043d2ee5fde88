// The "Edit Chart" panel. It holds no chart of its own: every edit hands
// the whole new definition to `onChange`, and the user hands it back.
import { useEffect, useId, useRef, useState } from "react";

import { CHART_TYPES } from "./chartTypes";
import { CHART_PALETTES } from "./palettes";
import { useRootTheme } from "./useRootTheme";
import { ChartDataTable } from "./ChartDataTable";
import type { ChartConfig } from "./chartConfig";
import { ChartTypeIcon } from "./ChartTypeIcon";
import { activePaletteName, paletteColors } from "./chartColors";
import "./chartEditor.css";

// As long as the slide-out animation.
export const CLOSE_DELAY_MS = 200;

export interface ChartEditorPanelProps {
  config: ChartConfig;
  onChange(next: ChartConfig): void;
  onClose(): void;
}

const text = (v: unknown) => (typeof v === "string" ? v : "");

export function ChartEditorPanel({ config, onChange, onClose }: ChartEditorPanelProps) {
  // The theme palette's swatches show the theme's current colours.
  useRootTheme();
  const id = useId();
  const [closing, setClosing] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const close = useRef(onClose);
  close.current = onClose;
  useEffect(() => () => {
    if (timer.current !== null) clearTimeout(timer.current);
  }, []);

  const done = () => {
    if (timer.current !== null) return;
    setClosing(true);
    timer.current = setTimeout(() => close.current(), CLOSE_DELAY_MS);
  };
  const set = (patch: Partial<ChartConfig>) => onChange({ ...config, ...patch });
  const active = activePaletteName(config);

  return (
    <aside className={`chart-editor-panel${closing ? " closing" : ""}`} aria-label="Edit Chart">
      <div className="chart-editor-header">
        <h2 className="chart-editor-heading">Edit Chart</h2>
        <button type="button" className="chart-editor-done-btn" onClick={done}>
          Done
        </button>
      </div>

      <div className="chart-editor-body">
        <section className="chart-editor-section" role="group" aria-labelledby={`${id}-type`}>
          <span id={`${id}-type`} className="chart-editor-label">
            Type
          </span>
          <div className="chart-type-row">
            {CHART_TYPES.map(({ type, label }) => (
              <button
                key={type}
                type="button"
                className={`chart-type-btn${config.type === type ? " active" : ""}`}
                title={label}
                aria-label={label}
                aria-pressed={config.type === type}
                onClick={() => set({ type })}
              >
                <ChartTypeIcon type={type} />
              </button>
            ))}
          </div>
        </section>

        <label className="chart-editor-section">
          <span className="chart-editor-label">Title</span>
          <input className="chart-editor-input" placeholder="Chart title..." value={text(config.title)} onChange={(e) => set({ title: e.target.value })} />
        </label>

        <section className="chart-editor-section" role="group" aria-labelledby={`${id}-data`}>
          <span id={`${id}-data`} className="chart-editor-label">
            Data
          </span>
          <ChartDataTable config={config} onChange={onChange} />
        </section>

        <section className="chart-editor-section" role="group" aria-labelledby={`${id}-palette`}>
          <span id={`${id}-palette`} className="chart-editor-label">
            Palette
          </span>
          <div className="chart-palette-row">
            {CHART_PALETTES.map((p) => (
              <button
                key={p.name}
                type="button"
                className={`chart-palette-btn${active === p.name ? " active" : ""}`}
                title={p.name}
                aria-label={p.name}
                aria-pressed={active === p.name}
                onClick={() => set({ colors: paletteColors(p.name) })}
              >
                {p.colors.slice(0, 4).map((c, i) => (
                  <span key={i} className="chart-palette-swatch" style={{ background: c }} />
                ))}
              </button>
            ))}
          </div>
        </section>

        <section className="chart-editor-section" role="group" aria-labelledby={`${id}-axes`}>
          <span id={`${id}-axes`} className="chart-editor-label">
            Axes
          </span>
          <div className="chart-style-row">
            <input className="chart-editor-input" placeholder="X-axis label" aria-label="X-axis label" value={text(config.xLabel)} onChange={(e) => set({ xLabel: e.target.value })} />
            <input className="chart-editor-input" placeholder="Y-axis label" aria-label="Y-axis label" value={text(config.yLabel)} onChange={(e) => set({ yLabel: e.target.value })} />
          </div>
        </section>

        <div className="chart-editor-section chart-legend-row">
          <span id={`${id}-legend`}>Show legend</span>
          <button
            type="button"
            role="switch"
            aria-checked={config.showLegend === true}
            aria-labelledby={`${id}-legend`}
            className={`chart-toggle${config.showLegend ? " on" : ""}`}
            onClick={() => set({ showLegend: !config.showLegend })}
          >
            <span className="chart-toggle-knob" />
          </button>
        </div>
      </div>
    </aside>
  );
}
