// The fill handle's series: numbers continue by their last step, anything else repeats.
import { numberText, readNumber } from "../formula/values";

export function fillSeries(values: readonly string[], count: number): string[] {
  if (count <= 0 || values.length === 0) return [];
  const numbers = values.filter((v) => v.trim() !== "").map(readNumber).filter((n): n is number => n !== null);
  const out: string[] = [];
  if (numbers.length >= 2) {
    const step = numbers[numbers.length - 1] - numbers[numbers.length - 2];
    let current = numbers[numbers.length - 1];
    for (let i = 0; i < count; i++) {
      current += step;
      out.push(numberText(current));
    }
    return out;
  }
  for (let i = 0; i < count; i++) out.push(values[i % values.length]);
  return out;
}
