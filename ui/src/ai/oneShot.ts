// The one-shot form of `chat_send`: a page's own system prompt and one
// message, no tab or conversation. Every page that asks the model for one
// piece of text goes through here.
import { callBackend, type CommandArgs } from "../api";

export interface OneShotRequest {
  systemPrompt: string;
  message: string;
  maxTokens: number;
  scopeContext?: string;
}

// "answer": the model's reply; "warming": the model was not ready and the
// backend answered its notice; "unavailable": the model server could not
// start and the backend said why; "canned": small talk answered without the
// model. Only an "answer" is the model's work on the request.
export type OneShotKind = "answer" | "warming" | "unavailable" | "canned";

export interface OneShotReply {
  kind: OneShotKind;
  content: string;
}

export const WARMING_ERROR = "The local model is still loading";
// How the backend's answer begins once the start-up has given up.
export const MODEL_FAILED_PREFIX = "The local model could not start";

export function readOneShotAnswer(answer: unknown): OneShotReply {
  if (typeof answer === "string") return { kind: "answer", content: answer };
  if (typeof answer !== "object" || answer === null) return { kind: "answer", content: "" };
  const record = answer as { content?: unknown; conversation_id?: unknown };
  const content = typeof record.content === "string" ? record.content : "";
  // The warming-up notice carries no conversation; canned small talk a null one.
  if (!("conversation_id" in record)) {
    return { kind: content.startsWith(MODEL_FAILED_PREFIX) ? "unavailable" : "warming", content };
  }
  if (record.conversation_id === null) return { kind: "canned", content };
  return { kind: "answer", content };
}

export async function sendOneShot(request: OneShotRequest): Promise<OneShotReply> {
  const args: CommandArgs["chat_send"] = {
    message: request.message,
    systemPrompt: request.systemPrompt,
    maxTokens: request.maxTokens,
  };
  if (request.scopeContext !== undefined) args.scopeContext = request.scopeContext;
  return readOneShotAnswer(await callBackend("chat_send", args));
}

// The error for a reply the model did not write because it is not ready:
// the backend's own reason once the start-up gave up, else "still loading".
export function notReadyError(reply: OneShotReply): Error | null {
  if (reply.kind === "unavailable") return new Error(reply.content);
  if (reply.kind === "warming") return new Error(WARMING_ERROR);
  return null;
}
