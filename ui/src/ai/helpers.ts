// Asking the local model for one piece of content without opening a chat:
// a text action on a piece of text, a chart definition or Mermaid code from
// a description. Each fails with an error whose message the page reports.
import { callBackend } from "../api";
import { notReadyError, sendOneShot } from "./oneShot";

export type TextActionKey = "summarize" | "rewrite" | "expand" | "fix" | "shorten";

export const TEXT_ACTION_PROMPTS: Record<TextActionKey, string> = {
  summarize: "Summarize the following text concisely:",
  rewrite: "Rewrite the following text to be clearer and more professional:",
  expand: "Expand on the following text with more detail and supporting points:",
  fix: "Fix the grammar, spelling, and punctuation in the following text. Return only the corrected text:",
  shorten: "Make the following text more concise while keeping the meaning:",
};

export const TEXT_ACTION_SYSTEM_PROMPT =
  "You are a text editing assistant. Output ONLY the rewritten text — no commentary, no tool calls, no markdown fences.";
export const TEXT_ACTION_MAX_TOKENS = 512;

export const EMPTY_RESPONSE_ERROR = "Model returned empty response";
export const INVALID_CHART_ERROR = "Invalid chart configuration returned by model";
export const NO_DIAGRAM_ERROR = "Model did not return diagram code";

/** A chart definition as the model wrote it: outside input, bounded by the chart library before it is drawn. */
export type ModelChart = Readonly<Record<string, unknown>> & { type: unknown; data: unknown[] };

export function textActionMessage(action: TextActionKey, text: string): string {
  return `${TEXT_ACTION_PROMPTS[action]}\n\n${text}`;
}

// The new text. The warming-up notice and canned small talk are not a
// rewrite of the user's text, so neither may replace it.
export async function runTextAction(action: TextActionKey, text: string, scopeContext?: string): Promise<string> {
  const reply = await sendOneShot({
    message: textActionMessage(action, text),
    systemPrompt: TEXT_ACTION_SYSTEM_PROMPT,
    maxTokens: TEXT_ACTION_MAX_TOKENS,
    scopeContext,
  });
  const notReady = notReadyError(reply);
  if (notReady) throw notReady;
  if (reply.kind === "canned" || reply.content === "") throw new Error(EMPTY_RESPONSE_ERROR);
  return reply.content;
}

function parseChartText(answer: unknown): unknown {
  if (typeof answer !== "string") return answer;
  try {
    return JSON.parse(answer);
  } catch (err) {
    throw new Error(err instanceof Error ? err.message : String(err));
  }
}

export async function generateChartConfig(description: string): Promise<ModelChart> {
  const parsed = parseChartText(await callBackend("generate_chart_config", { description }));
  const value = parsed as { type?: unknown; data?: unknown } | null;
  if (typeof value !== "object" || value === null || Array.isArray(value) || !("type" in value) || !Array.isArray(value.data)) {
    throw new Error(INVALID_CHART_ERROR);
  }
  return value as ModelChart;
}

export async function generateDiagramCode(description: string): Promise<string> {
  const answer = await callBackend("generate_diagram_code", { description });
  const code = typeof answer === "string" ? answer.trim() : "";
  if (code === "") throw new Error(NO_DIAGRAM_ERROR);
  return code;
}
