// The line under a finished turn: how long it took, the first token and
// the speed.
import type { TurnTiming } from "../services/chat/types";

export function formatDuration(ms: number): string {
  if (ms < 1000) return `${Math.round(ms)} ms`;
  if (ms < 10_000) return `${(ms / 1000).toFixed(1)} s`;
  return `${Math.round(ms / 1000)} s`;
}

const num = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export function timingLine(timing: TurnTiming): string {
  let line = formatDuration(num(timing.elapsed_ms));
  const ttft = num(timing.ttft_ms);
  if (ttft > 0) line += ` · first token in ${formatDuration(ttft)}`;
  // The decode rate, when the backend measured one, even 0: the whole-turn
  // estimate counts the time before the first token too.
  const rate = num("decode_tok_per_s" in timing ? timing.decode_tok_per_s : timing.est_tok_per_s);
  if (rate > 0) line += ` · ~${Math.round(rate)} tok/s`;
  return line;
}

// Hour and minute of a message, in local time.
export function messageTime(timestamp: number): string {
  const d = new Date(timestamp);
  return `${String(d.getHours()).padStart(2, "0")}:${String(d.getMinutes()).padStart(2, "0")}`;
}
