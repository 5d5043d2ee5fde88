import { readNumber } from "../../engines/sheets";

export interface SelectionSummary {
  sum: string;
  avg: string;
}

/** Sum and mean of the selection's numeric values; none when it holds none. */
export function summarise(values: readonly string[]): SelectionSummary | null {
  let sum = 0;
  let count = 0;
  for (const v of values) {
    if (v === "") continue;
    const n = readNumber(v);
    if (n === null) continue;
    sum += n;
    count++;
  }
  if (count === 0) return null;
  return { sum: String(sum), avg: (sum / count).toFixed(2) };
}
