// Cell values for a sheet. One `Evaluation` is one recalculation pass:
// every formula cell whose computation met no reference cycle is computed
// once and reused for the rest of the pass, so chains of dependent formulas
// cost linear time. Cells that reach a cycle depend on the chain of cells
// being computed above them, so they are computed again where they are
// reached, within a work budget per pass.
import { cellKey, type CellRef } from "../address";
import type { Cell, CellMap, Sheet } from "../model";
import { evaluateBody } from "./body";
import { directReferences } from "./dependencies";
import { Scope } from "./scope";
import { splitSheetRef } from "./references";
import { CIRCULAR, ERROR, REF_MISSING_SHEET } from "./values";

interface SheetContext {
  id: string;
  cells: CellMap;
  scope: SheetScope;
}

/** Past this depth the engine stops instead of exhausting the call stack. */
const MAX_CHAIN_DEPTH = 3000;

class ChainTooDeep extends Error {}
/** The pass ran out of work while recomputing cells caught in cycles. */
class CycleBudgetSpent extends Error {}

function formulaBody(cell: Cell | undefined): string | null {
  const raw = cell?.raw;
  if (!raw) return null;
  const trimmed = raw.trim();
  return trimmed.startsWith("=") ? trimmed.slice(1).trim() : null;
}

class SheetScope extends Scope {
  constructor(
    private readonly run: Evaluation,
    private readonly sheet: SheetContext,
  ) {
    super();
  }
  resolve(ref: string): string {
    return this.run.resolve(this.sheet, ref);
  }
  cell(ref: CellRef): string {
    return this.run.referenceValue(this.sheet, cellKey(ref));
  }
  formula(body: string): string {
    return evaluateBody(this, body);
  }
}

export class Evaluation {
  private readonly contexts = new Map<string, SheetContext>();
  private readonly byName = new Map<string, SheetContext>();
  private readonly cache = new Map<string, string>();
  // Cells being computed, with their depth in the chain.
  private readonly chain = new Map<string, number>();
  // Whether the current computation reached a cell of the chain.
  private metCycle = false;
  // Cells whose computation met a cycle; they are never cached.
  private readonly cyclic = new Set<string>();
  private readonly warmed = new Set<string>();
  // Formula computations this pass may spend; each sheet adds to it by its size.
  private budget = 50_000;

  constructor(private readonly sheets?: readonly Sheet[]) {
    for (const sheet of sheets ?? []) {
      const ctx = this.context(sheet.id, sheet.cells);
      if (!this.byName.has(sheet.name.toLowerCase())) this.byName.set(sheet.name.toLowerCase(), ctx);
    }
  }

  /** The context of a sheet's cells; cells that belong to none of the sheets get their own. */
  context(id: string, cells: CellMap): SheetContext {
    let ctx = this.contexts.get(id);
    if (!ctx) {
      ctx = { id, cells, scope: undefined as unknown as SheetScope };
      ctx.scope = new SheetScope(this, ctx);
      this.contexts.set(id, ctx);
      this.budget += 20 * Object.keys(cells).length;
    }
    return ctx;
  }

  contextForCells(cells: CellMap): SheetContext {
    const owner = this.sheets?.find((s) => s.cells === cells);
    return owner ? this.context(owner.id, cells) : this.context("\u0000own", cells);
  }

  private sheetNamed(name: string): SheetContext | undefined {
    if (!this.sheets) return undefined;
    return this.byName.get(name.toLowerCase()) ?? this.contexts.get(name);
  }

  /** The shown value of a cell: plain texts trimmed, formulas computed. */
  cellValue(ctx: SheetContext, key: string): string {
    const cell = ctx.cells[key];
    if (!cell || !cell.raw) return "";
    if (formulaBody(cell) === null) return cell.raw.trim();
    this.warm(ctx, key);
    try {
      return this.formulaValue(ctx, key, formulaBody(cell)!);
    } catch (e) {
      if (e instanceof ChainTooDeep) return ERROR;
      if (e instanceof CycleBudgetSpent) return CIRCULAR;
      throw e;
    }
  }

  /** What a same-sheet reference gives: plain texts as stored, formulas computed. */
  referenceValue(ctx: SheetContext, key: string): string {
    const id = ctx.id + "\u0000" + key;
    const depth = this.chain.get(id);
    if (depth !== undefined) {
      this.metCycle = true;
      ctx.scope.lastClosed = true;
      return CIRCULAR;
    }
    const cell = ctx.cells[key];
    const body = formulaBody(cell);
    const value = body === null ? (cell?.raw ?? "") : this.formulaValue(ctx, key, body);
    ctx.scope.lastClosed = false;
    return value;
  }

  resolve(ctx: SheetContext, ref: string): string {
    const { sheet, cell } = splitSheetRef(ref);
    const key = cell.replace(/\$/g, "").toUpperCase();
    if (sheet === null) return this.referenceValue(ctx, key);
    const target = this.sheetNamed(sheet);
    if (!target) {
      ctx.scope.lastClosed = false;
      return REF_MISSING_SHEET;
    }
    const id = target.id + "\u0000" + key;
    const depth = this.chain.get(id);
    if (depth !== undefined) {
      this.metCycle = true;
      ctx.scope.lastClosed = true;
      return CIRCULAR;
    }
    const targetCell = target.cells[key];
    const body = formulaBody(targetCell);
    // Another sheet's cell gives its shown value, as evaluateCell would.
    const value = body === null ? (targetCell?.raw ?? "").trim() : this.formulaValue(target, key, body);
    ctx.scope.lastClosed = false;
    return value;
  }

  private formulaValue(ctx: SheetContext, key: string, body: string): string {
    const id = ctx.id + "\u0000" + key;
    const cached = this.cache.get(id);
    if (cached !== undefined) return cached;
    const depth = this.chain.size;
    if (depth >= MAX_CHAIN_DEPTH) throw new ChainTooDeep();
    if (--this.budget < 0 && this.cyclic.has(id)) throw new CycleBudgetSpent();
    this.chain.set(id, depth);
    const outerMet = this.metCycle;
    this.metCycle = false;
    let value: string;
    try {
      value = evaluateBody(ctx.scope, body);
    } catch (e) {
      if (e instanceof ChainTooDeep || e instanceof CycleBudgetSpent) throw e;
      if (e instanceof RangeError && /call stack/i.test(e.message)) throw new ChainTooDeep();
      value = ERROR;
    } finally {
      this.chain.delete(id);
    }
    // A result that met no cycle is the same whatever chain leads here.
    if (this.metCycle) this.cyclic.add(id);
    else this.cache.set(id, value);
    this.metCycle ||= outerMet;
    return value;
  }

  /**
   * Computes the formula cells a cell depends on, deepest first, so that
   * computing the cell itself finds them cached and the recursion stays
   * shallow even for chains of thousands of cells.
   */
  private warm(ctx: SheetContext, key: string): void {
    if (this.chain.size > 0) return;
    const stack: [SheetContext, string, boolean][] = [[ctx, key, false]];
    while (stack.length > 0) {
      const [c, k, ready] = stack.pop()!;
      const id = c.id + "\u0000" + k;
      if (this.cache.has(id)) continue;
      const body = formulaBody(c.cells[k]);
      if (body === null) continue;
      if (ready) {
        try {
          this.formulaValue(c, k, body);
        } catch (e) {
          if (!(e instanceof ChainTooDeep || e instanceof CycleBudgetSpent)) throw e;
        }
        continue;
      }
      if (this.warmed.has(id)) continue;
      this.warmed.add(id);
      stack.push([c, k, true]);
      for (const dep of directReferences(body)) {
        const target = dep.sheet === null ? c : this.sheetNamed(dep.sheet);
        if (!target) continue;
        for (const depKey of dep.keys) {
          const depId = target.id + "\u0000" + depKey;
          if (!this.warmed.has(depId) && formulaBody(target.cells[depKey]) !== null) {
            stack.push([target, depKey, false]);
          }
        }
      }
    }
  }
}

/** The value of one cell of a sheet; without `sheets` every sheet-qualified reference gives "#REF!". */
export function evaluateCell(key: string, cells: CellMap, sheets?: readonly Sheet[]): string {
  const run = new Evaluation(sheets);
  return run.cellValue(run.contextForCells(cells), key);
}

export type ComputedCell = Cell & { value: string };

/** Every present cell with its computed value, from one recalculation pass. */
export function computeSheet(cells: CellMap, sheets?: readonly Sheet[]): Record<string, ComputedCell> {
  const run = new Evaluation(sheets);
  const ctx = run.contextForCells(cells);
  const out: Record<string, ComputedCell> = {};
  for (const key of Object.keys(cells)) out[key] = { ...cells[key], value: run.cellValue(ctx, key) };
  return out;
}

/** Just the values of every present cell, keyed like the cells. */
export function computeValues(cells: CellMap, sheets?: readonly Sheet[]): Record<string, string> {
  const run = new Evaluation(sheets);
  const ctx = run.contextForCells(cells);
  const out: Record<string, string> = {};
  for (const key of Object.keys(cells)) out[key] = run.cellValue(ctx, key);
  return out;
}

class ResolverScope extends Scope {
  constructor(private readonly resolver: (ref: string) => string) {
    super();
  }
  resolve(ref: string): string {
    const v = this.resolver(ref);
    this.lastClosed = v === CIRCULAR;
    return v;
  }
  cell(ref: CellRef): string {
    return this.resolver(cellKey(ref));
  }
  formula(body: string): string {
    return evaluateBody(this, body);
  }
}

/**
 * Evaluates a formula text ("=" optional) with a caller's reference resolver,
 * which answers "#CIRCULAR" for a reference that closes a cycle.
 */
export function evaluateFormula(formula: string, resolve: (ref: string) => string): string {
  let body = formula.trim();
  if (body.startsWith("=")) body = body.slice(1).trim();
  try {
    return evaluateBody(new ResolverScope(resolve), body);
  } catch {
    return ERROR;
  }
}
