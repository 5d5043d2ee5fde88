// Which formula cells can never be part of a reference cycle, judged from
// the references written in the formulas. Such a cell's value does not
// depend on which cells are being computed above it, even when a cycle
// further down its references gives "#CIRCULAR", so it can be reused for
// the rest of a recalculation pass. A cell that reaches INDEX or HLOOKUP
// counts as possibly cyclic, since those may read cells not written in them.
import { directReferences } from "./dependencies";

export interface GraphSheet {
  /** Formula body per key, or null for a plain cell. */
  body(key: string): string | null;
  /** Keys of the formula cells, in any order. */
  formulaKeys(): Iterable<string>;
}

export interface CycleMap<S> {
  /** Formula cells in no cycle, per sheet. */
  outside: Map<S, Set<string>>;
  /** For cells in a cycle: the number of their cycle (strongly connected component). */
  component: Map<S, Map<string, number>>;
  /** The cells of each cycle, by its number. */
  members: [S, string][][];
}

/**
 * The reference cycles among the formula cells of the given sheets.
 * `sheetNamed` resolves a reference's sheet prefix like the evaluator does.
 */
export function findCycles<S extends GraphSheet>(
  sheets: readonly S[],
  sheetNamed: (from: S, prefix: string | null) => S | undefined,
): CycleMap<S> {
  const nodeSheet: S[] = [];
  const nodeKey: string[] = [];
  const ids = new Map<S, Map<string, number>>();
  for (const sheet of sheets) {
    const own = new Map<string, number>();
    ids.set(sheet, own);
    for (const key of sheet.formulaKeys()) {
      own.set(key, nodeSheet.length);
      nodeSheet.push(sheet);
      nodeKey.push(key);
    }
  }
  const count = nodeSheet.length;
  const rangeTargets = new Map<string, number[]>();

  const edgesOf = (node: number): number[] => {
    const sheet = nodeSheet[node];
    const out: number[] = [];
    for (const dep of directReferences(sheet.body(nodeKey[node]) ?? "")) {
      const target = sheetNamed(sheet, dep.sheet);
      if (!target) continue;
      const targetIds = ids.get(target)!;
      if (dep.range === null) {
        const id = targetIds.get(dep.keys[0]);
        if (id !== undefined) out.push(id);
        continue;
      }
      // The formula cells of a range are looked up once per pass.
      const cacheKey = `${sheets.indexOf(target)}|${dep.range}`;
      let targets = rangeTargets.get(cacheKey);
      if (!targets) {
        targets = [];
        for (const key of dep.keys) {
          const id = targetIds.get(key);
          if (id !== undefined) targets.push(id);
        }
        rangeTargets.set(cacheKey, targets);
      }
      for (const id of targets) out.push(id);
    }
    return out;
  };

  // Tarjan's strongly connected components, iteratively.
  const index = new Int32Array(count).fill(-1);
  const low = new Int32Array(count);
  const onStack = new Uint8Array(count);
  const inCycleNode = new Uint8Array(count);
  const componentOf = new Int32Array(count).fill(-1);
  const members: [S, string][][] = [];
  const stack: number[] = [];
  const edges: number[][] = new Array(count);
  let counter = 0;

  for (let root = 0; root < count; root++) {
    if (index[root] !== -1) continue;
    const work: [node: number, edge: number][] = [[root, 0]];
    while (work.length > 0) {
      const frame = work[work.length - 1];
      const v = frame[0];
      if (frame[1] === 0 && index[v] === -1) {
        index[v] = low[v] = counter++;
        stack.push(v);
        onStack[v] = 1;
        edges[v] = edgesOf(v);
      }
      const out = edges[v];
      if (frame[1] < out.length) {
        const w = out[frame[1]++];
        if (index[w] === -1) work.push([w, 0]);
        else if (onStack[w]) low[v] = Math.min(low[v], index[w]);
        continue;
      }
      work.pop();
      if (work.length > 0) {
        const parent = work[work.length - 1][0];
        low[parent] = Math.min(low[parent], low[v]);
      }
      if (low[v] !== index[v]) continue;
      const component: number[] = [];
      let w: number;
      do {
        w = stack.pop()!;
        onStack[w] = 0;
        component.push(w);
      } while (w !== v);
      const inCycle = component.length > 1 || edges[v].includes(v);
      if (!inCycle) continue;
      for (const m of component) {
        inCycleNode[m] = 1;
        componentOf[m] = members.length;
      }
      members.push(component.map((m) => [nodeSheet[m], nodeKey[m]]));
    }
  }

  const outside = new Map<S, Set<string>>();
  const componentMap = new Map<S, Map<string, number>>();
  for (const sheet of sheets) {
    outside.set(sheet, new Set());
    componentMap.set(sheet, new Map());
  }
  for (let node = 0; node < count; node++) {
    if (inCycleNode[node]) componentMap.get(nodeSheet[node])!.set(nodeKey[node], componentOf[node]);
    else outside.get(nodeSheet[node])!.add(nodeKey[node]);
  }
  return { outside, component: componentMap, members };
}
