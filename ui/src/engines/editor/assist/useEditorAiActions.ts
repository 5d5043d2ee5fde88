// The Insert panel's generated blocks: a chart or a flowchart from a
// description the user types, and a block bound to a library spreadsheet.
import type { LexicalEditor, LexicalNode, NodeKey } from "lexical";
import { useCallback, useEffect, useRef, useState } from "react";

import { generateChartConfig, generateDiagramCode, NO_DIAGRAM_ERROR } from "../../../ai/helpers";
import { boundChartConfig } from "../../charts/boundChart";
import { createChartNode } from "../blocks/chart/chartNode";
import { createDiagramNode } from "../blocks/diagram/diagramNode";
import { fetchSpreadsheets, type LibrarySpreadsheet } from "../blocks/sheet/librarySheets";
import { createTableNode, UNBOUND_TABLE } from "../blocks/sheet/tableNode";
import type { JsonObject } from "../format/json";
import { $insertAtSelection, $placeAfterRememberedNode, $rangeAnchorKey } from "./blockPlacement";
import { boundDiagramCode } from "./modelOutput";

export const AI_ACTION_TEXTS = {
  chartPrompt: "Describe the chart to generate:",
  diagramPrompt: "Describe the flowchart to generate:",
  chartFailedLog: "Chart generation failed:",
  diagramFailedLog: "Diagram generation failed:",
  spreadsheetFailedLog: "Spreadsheet block insert failed:",
};

/**
 * Shows the description prompt and answers what was typed, or null when it
 * was cancelled. The caller supplies it as an in-page dialog: the window's
 * own prompt blocks the page, and not every webview offers one.
 */
export type AskDescription = (message: string) => string | null | Promise<string | null>;

export interface EditorAiActions {
  /** Each resolves true when a block was inserted. */
  generateChartFromPrompt(): Promise<boolean>;
  generateDiagramFromPrompt(): Promise<boolean>;
  createSpreadsheetBlock(): Promise<boolean>;
  isActionRunning: boolean;
}

/** The first spreadsheet, in the order received, whose workbook has a sheet; unbound without one. */
export function spreadsheetBlockData(list: readonly LibrarySpreadsheet[]): JsonObject {
  const found = list.find((s) => s.sheets.length > 0);
  if (!found) return { ...UNBOUND_TABLE };
  return { spreadsheetId: found.id, sheetId: found.sheets[0].id, title: found.title };
}

/**
 * `ask` shows the description prompt. The running flag is this caller's own; while one action runs,
 * another call does nothing, so a double click never inserts twice.
 */
export function useEditorAiActions(editor: LexicalEditor, ask: AskDescription): EditorAiActions {
  const [isActionRunning, setRunning] = useState(false);
  const running = useRef(false);
  const mounted = useRef(true);
  const latest = useRef({ editor, ask });
  latest.current = { editor, ask };
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const run = useCallback(async (failedLog: string, work: () => Promise<boolean>): Promise<boolean> => {
    if (running.current) return false;
    running.current = true;
    setRunning(true);
    try {
      return await work();
    } catch (err) {
      console.error(failedLog, err);
      return false;
    } finally {
      running.current = false;
      if (mounted.current) setRunning(false);
    }
  }, []);

  const fromPrompt = useCallback(
    (prompt: string, failedLog: string, makeBlock: (description: string) => Promise<() => LexicalNode>) =>
      run(failedLog, async () => {
        const { editor: target, ask: askNow } = latest.current;
        const remembered: NodeKey | null = target.getEditorState().read($rangeAnchorKey);
        const asked = askNow(prompt);
        // A prompt that answers at once goes on at once: the model call starts in this same turn.
        const description = ((asked instanceof Promise ? await asked : asked) ?? "").trim();
        if (description === "") return false;
        const create = await makeBlock(description);
        target.update(() => $placeAfterRememberedNode(create(), remembered), { discrete: true });
        return true;
      }),
    [run],
  );

  const generateChartFromPrompt = useCallback(
    () =>
      fromPrompt(AI_ACTION_TEXTS.chartPrompt, AI_ACTION_TEXTS.chartFailedLog, async (description) => {
        const config = boundChartConfig(await generateChartConfig(description));
        return () => createChartNode({ config: config as unknown as JsonObject });
      }),
    [fromPrompt],
  );

  const generateDiagramFromPrompt = useCallback(
    () =>
      fromPrompt(AI_ACTION_TEXTS.diagramPrompt, AI_ACTION_TEXTS.diagramFailedLog, async (description) => {
        const code = boundDiagramCode(await generateDiagramCode(description));
        if (code === "") throw new Error(NO_DIAGRAM_ERROR);
        return () => createDiagramNode({ code });
      }),
    [fromPrompt],
  );

  const createSpreadsheetBlock = useCallback(
    () =>
      run(AI_ACTION_TEXTS.spreadsheetFailedLog, async () => {
        const data = spreadsheetBlockData(await fetchSpreadsheets());
        let inserted = false;
        latest.current.editor.update(() => {
          inserted = $insertAtSelection(createTableNode(data));
        }, { discrete: true });
        return inserted;
      }),
    [run],
  );

  return { generateChartFromPrompt, generateDiagramFromPrompt, createSpreadsheetBlock, isActionRunning };
}
