// The one-shot form of `chat_send`: a page's own system prompt and one
// message, no tab or conversation. Every page that asks the model for one
// piece of text goes through here.
import { callBackend } from "../api";

export interface OneShotRequest {
  systemPrompt: string;
  message: string;
  maxTokens: number;
  scopeContext?: string;
}

// "answer": the model's reply; "warming": the model was not ready and the
// backend answered its notice; "canned": small talk answered without the
// model. Only an "answer" is the model's work on the request.
export type OneShotKind = "answer" | "warming" | "canned";

export interface OneShotReply {
  kind: OneShotKind;
  content: string;
}

export const WARMING_ERROR = "The local model is still loading";

export function readOneShotAnswer(answer: unknown): OneShotReply {
  if (typeof answer === "string") return { kind: "answer", content: answer };
  if (typeof answer !== "object" || answer === null) return { kind: "answer", content: "" };
  const record = answer as { content?: unknown; conversation_id?: unknown };
  const content = typeof record.content === "string" ? record.content : "";
  // The warming-up notice carries no conversation; canned small talk a null one.
  if (!("conversation_id" in record)) return { kind: "warming", content };
  if (record.conversation_id === null) return { kind: "canned", content };
  return { kind: "answer", content };
}

export async function sendOneShot(request: OneShotRequest): Promise<OneShotReply> {
  const args: Record<string, unknown> = {
    message: request.message,
    systemPrompt: request.systemPrompt,
    maxTokens: request.maxTokens,
  };
  if (request.scopeContext !== undefined) args.scopeContext = request.scopeContext;
  return readOneShotAnswer(await callBackend("chat_send", args));
}
