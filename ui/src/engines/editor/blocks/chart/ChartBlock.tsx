// A chart block: a chart drawn from the configuration in its payload,
// placed by the shared frame and edited in a side drawer holding the
// "Edit Chart" panel. Every edit in the panel is written at once, so the
// document's autosave keeps each one.
import type { LexicalEditor, NodeKey } from "lexical";
import { useState } from "react";

import { ChartEditorPanel, ChartView, type ChartConfig } from "../../../charts";
import type { JsonObject } from "../../format/json";
import { PayloadFrame } from "../frame/PayloadFrame";
import { usePayload } from "../usePayload";
import { blockChartOf, chartTitleOf, hasChartData } from "./chartDrawing";
import { chartConfigOf } from "./chartNode";
import { EditDrawer } from "./EditDrawer";
import "./chart.css";

export const CHART_HEIGHT = 240;

export function ChartBlock({ editor, nodeKey, payload }: { editor: LexicalEditor; nodeKey: NodeKey; payload: JsonObject }) {
  const [copy, change] = usePayload(editor, nodeKey, payload);
  const [editing, setEditing] = useState(false);
  const config = chartConfigOf(copy) as unknown as ChartConfig;
  const setWorking = (next: ChartConfig) => change({ config: next as unknown as JsonObject });

  // The drawer (or picker) stands beside the frame in the tree: inside it, the
  // frame would count the pointer over it as over the block.
  return (
    <>
      <PayloadFrame editor={editor} nodeKey={nodeKey} payload={copy} change={change}>
        <div className="chart-block-wrapper">
          <div className={`chart-block-container${editing ? " editing" : ""}`}>
            <div className="chart-block-header">
              <span className="chart-block-title">{chartTitleOf(config)}</span>
              <button type="button" className="chart-block-edit-btn" aria-expanded={editing} onClick={() => setEditing(!editing)}>
                {editing ? "Close" : "Edit"}
              </button>
            </div>
            <div className="chart-block-body">
              {hasChartData(config) ? (
                <ChartView config={blockChartOf(config)} style={{ height: CHART_HEIGHT }} />
              ) : (
                <p className="chart-block-empty">Empty chart — click Edit to add data</p>
              )}
            </div>
          </div>
        </div>
      </PayloadFrame>
      {editing && (
        <EditDrawer label="Edit chart">
          <div className="docs-edit-drawer__body">
            <ChartEditorPanel config={config} onChange={setWorking} onClose={() => setEditing(false)} />
          </div>
        </EditDrawer>
      )}
    </>
  );
}
