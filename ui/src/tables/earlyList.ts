// The first list of the Tables page, asked for while the page's code is
// still loading. On a fresh start no project is active yet (the projects
// load later), so the page's first load asks for exactly this; the answer
// then arrives the time of that code load sooner. It is taken once, and
// only soon after it was asked: any later load asks afresh.
import { callBackend } from "../api";

const FRESH_MS = 5000;

let early: { answer: Promise<unknown>; askedAt: number } | null = null;

/** What the page's first load asks for: every workbook, each as its stored text. */
export const FIRST_LIST_ARGS = { dataAsText: true } as const;

const isFirstList = (args: Record<string, unknown>) => Object.keys(args).length === 1 && args.dataAsText === true;

export function askForListEarly(now = Date.now()): void {
  const answer = callBackend("get_spreadsheets", { ...FIRST_LIST_ARGS });
  // Its failure is the first load's to report, if it takes it.
  answer.catch(() => {});
  early = { answer, askedAt: now };
}

/** The early answer when these are the arguments it was asked with and it is still fresh; null otherwise. */
export function takeEarlyList<T>(args: Record<string, unknown>, now = Date.now()): Promise<T> | null {
  const taken = early;
  early = null;
  if (!taken || !isFirstList(args) || now - taken.askedAt > FRESH_MS) return null;
  return taken.answer as Promise<T>;
}
