// Timing in alternation, shared by the engine's benchmarks: one step after
// the other, round after round, so a slow spell of a loaded machine falls
// on every engine alike.
export const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
export const ms = (x: number) => (x < 1 ? `${(x * 1000).toFixed(0)} µs` : `${x.toFixed(2)} ms`);

export interface Step {
  /** Untimed work before the step (making the page's next cell map). */
  prepare?: () => void;
  run: () => void;
}

/** Runs each timed step once per round, in turn; answers each one's median. */
export function alternate(rounds: number, warmup: number, steps: Step[]): number[] {
  const times = steps.map(() => [] as number[]);
  for (let round = 0; round < warmup + rounds; round++) {
    steps.forEach((step, i) => {
      step.prepare?.();
      const start = performance.now();
      step.run();
      if (round >= warmup) times[i].push(performance.now() - start);
    });
  }
  return times.map(median);
}
