// Cell values for a workbook. Within one recalculation pass every formula
// cell is computed once and reused, so chains of dependent formulas cost
// linear time; cells with the same formula text on a sheet share one
// computation, and so do the values of a range read by many formulas. The
// exception are cells inside a reference cycle: their values depend on the
// chain of cells being computed above them, so they are computed again
// where they are reached, within a work budget per pass.
//
// An `Evaluation` can also live across passes (see `WorkbookCalculation`):
// it then records what each formula read, and a later pass computes only
// the formulas that read an edited cell, directly or through others.
import type { Cell, CellMap, Sheet } from "../model";
import { KEPT_NUMBER, evaluateBody, evaluateBodyKeeping, parsedBody, type ParsedBody } from "./body";
import { findCycles, type CycleMap } from "./cycles";
import { directReferences } from "./dependencies";
import {
  adoptReads,
  endReads,
  dropNode,
  markVolatile,
  newGraphSheet,
  nodeOf,
  rangeReaders,
  readsCell,
  readsRange,
  startReads,
  type FormulaNode,
  type GraphSheet,
} from "./graph";
import { Scope } from "./scope";
import { rangeKeys, splitSheetRef, type SheetRange } from "./references";
import { CIRCULAR, ERROR, REF_MISSING_SHEET, numberText } from "./values";
import { operandOf, type Operand } from "./operand";
import { isPlainKey } from "./scan";

export interface SheetContext {
  id: string;
  cells: CellMap;
  /** Number of keys in `cells`. */
  size: number;
  graph: GraphSheet;
  /** Per pass: the value of a formula text computed without meeting a cycle or a volatile function. */
  memo: Map<string, { value: string; node: FormulaNode | null }>;
  /** Per pass: the values of ranges read without meeting a cycle. */
  rangeCache: Map<string, readonly string[]>;
  scope: SheetScope;
  /** What the evaluation knows of each cell read so far, one entry per key. */
  slots: Map<string, CellSlot>;
  /** Each formula body read so far, with how many cells hold it: only a body held by several is worth sharing. */
  bodies: Map<string, BodyInfo>;
  /** Cells whose computation met a cycle; they are never cached. */
  cyclic: Set<string>;
  warmedRanges: Set<string>;
}

/**
 * One cell's state, kept in a single entry so that a reference costs one
 * lookup in the sheet's large map instead of one per kind of state.
 */
export interface CellSlot {
  /** The cell as the sheet's map holds it, kept here so a computation looks the large map up once. */
  cell: Cell | undefined;
  /** Formula body (null: not a formula; undefined: not read yet). */
  body: string | null | undefined;
  /**
   * The value references get: computed for formulas that met no cycle, the
   * text of plain cells (undefined: not known, or only `number` is kept).
   */
  value: string | undefined;
  /**
   * A formula's value when it came to a finite number: the value is then
   * that number's text, made only when something reads the text.
   */
  number: number | undefined;
  /** `value` as an expression reads it, once known (undefined: not known): a computed number is kept as it came, not read back from its text. */
  operand: Operand | undefined;
  /** Depth in the chain of cells being computed (-1: not being computed). */
  depth: number;
  /** The pass that queued the cell for computing ahead (warm). */
  warmed: number;
  /** The body's entry in the sheet's `bodies`, while the body is read and a formula. */
  info: BodyInfo | null;
  /** The shown value a `WorkbookCalculation` holds for the cell, a number standing for its text (undefined: the cell is not present). */
  shown: string | number | undefined;
  /** The round of a `WorkbookCalculation` that left the cell to compute later (0: none). */
  late: number;
}

export interface BodyInfo {
  /** How many cells of the sheet hold the body. */
  uses: number;
  parsed: ParsedBody | undefined;
}

export function slotOf(ctx: SheetContext, key: string): CellSlot {
  let slot = ctx.slots.get(key);
  if (slot === undefined) {
    slot = {
      cell: ctx.cells[key],
      body: undefined,
      value: undefined,
      number: undefined,
      operand: undefined,
      depth: -1,
      warmed: -1,
      info: null,
      shown: undefined,
      late: 0,
    };
    ctx.slots.set(key, slot);
  }
  return slot;
}

/** Past this depth the engine stops instead of exhausting the call stack. */
const MAX_CHAIN_DEPTH = 3000;

/** Cells of cycles up to this size share their values by the cycle's cells above them. */
const MAX_SHARED_CYCLE = 64;

class ChainTooDeep extends Error {}
/** A range names a sheet the workbook does not have. */
class SheetMissing extends Error {}
/** The pass ran out of work while recomputing cells caught in cycles. */
class CycleBudgetSpent extends Error {}

const parts = new Map<string, { sheet: string | null; key: string }>();


/** A reference text's sheet and cell key ("$" dropped, upper case); shared between calls. */
function referenceParts(ref: string): { sheet: string | null; key: string } {
  let found = parts.get(ref);
  if (!found) {
    const { sheet, cell } = splitSheetRef(ref);
    found = { sheet, key: cell.replace(/\$/g, "").toUpperCase() };
    if (parts.size >= 50_000) parts.clear();
    parts.set(ref, found);
  }
  return found;
}

function readBody(cell: Cell | undefined): string | null {
  const raw = cell?.raw;
  if (!raw) return null;
  const trimmed = raw.trim();
  return trimmed.startsWith("=") ? trimmed.slice(1).trim() : null;
}

function slotBody(ctx: SheetContext, key: string, slot: CellSlot): string | null {
  let body = slot.body;
  if (body === undefined) {
    body = readBody(slot.cell);
    slot.body = body;
    if (body !== null) {
      let info = ctx.bodies.get(body);
      if (info === undefined) ctx.bodies.set(body, (info = { uses: 0, parsed: undefined }));
      info.uses++;
      slot.info = info;
    }
  }
  return body;
}

const bodyOf = (ctx: SheetContext, key: string) => slotBody(ctx, key, slotOf(ctx, key));

/** Whether the slot's value is known, as text or as a kept number. */
const known = (slot: CellSlot) => slot.value !== undefined || slot.number !== undefined;

/** The slot's value text, made from its kept number when only that is known (undefined: not known). */
export function valueText(slot: CellSlot): string | undefined {
  const value = slot.value;
  if (value !== undefined || slot.number === undefined) return value;
  return (slot.value = numberText(slot.number));
}

/** A value `formulaValue` gives: its text, or `KEPT_NUMBER` for the number kept in the cell's slot. */
type Computed = string | typeof KEPT_NUMBER;

const inChain = (ctx: SheetContext, key: string) => (ctx.slots.get(key)?.depth ?? -1) >= 0;

class SheetScope extends Scope {
  constructor(
    private readonly run: Evaluation,
    private readonly sheet: SheetContext,
  ) {
    super();
  }
  resolve(ref: string, plain?: boolean): string {
    return this.run.resolve(this.sheet, ref, plain);
  }
  resolveOperand(ref: string, plain: boolean): Operand {
    return this.run.resolveOperand(this.sheet, ref, plain);
  }
  cellByKey(key: string): string {
    return this.run.referenceValue(this.sheet, key);
  }
  formula(body: string): string {
    return evaluateBody(this, body);
  }
  rangeValues(range: SheetRange): readonly string[] {
    return this.run.rangeValues(this.sheet, range);
  }
  volatile(): void {
    this.run.sawVolatile();
  }
}

export class Evaluation {
  private readonly contexts = new Map<string, SheetContext>();
  private readonly byName = new Map<string, SheetContext>();
  private depth = 0;
  // Whether the current computation reached a cell of the chain.
  private metCycle = false;
  // Formula computations this pass may spend; each sheet adds to it by its size.
  private budget = 50_000;
  private cyclesCache: CycleMap<SheetContext> | null = null;
  /** Per pass: values of cells in cycles, by the cells of their cycle being computed above them. */
  private cyclicMemo = new Map<string, string>();
  /** The formula cell being computed, whose reads are recorded; null when nothing is recorded. */
  private current: FormulaNode | null = null;
  /** Whether the formula being computed called a volatile function. */
  private volatileSeen = false;
  /** Counts passes; a node computed in an earlier pass has its reads replaced. */
  pass = 0;
  /** The node of the cell the caller asks for next, when it has it at hand (saves finding it again). */
  nodeHint: FormulaNode | null = null;
  /** The slot `referenceValue` read last. */
  private readSlot: CellSlot | null = null;

  /**
   * `reuse` false computes every reference afresh, as if there were no
   * per-pass cache; only tests use it, to check the cache changes no value.
   * `track` records what each formula reads, for later incremental passes.
   */
  constructor(
    private readonly sheets?: readonly Sheet[],
    private readonly reuse = true,
    private readonly track = false,
  ) {
    for (const sheet of sheets ?? []) {
      const ctx = this.context(sheet.id, sheet.cells);
      if (!this.byName.has(sheet.name.toLowerCase())) this.byName.set(sheet.name.toLowerCase(), ctx);
    }
  }

  /** The contexts of the workbook's sheets, in no particular order. */
  allContexts(): Iterable<SheetContext> {
    return this.contexts.values();
  }

  /** Starts a new pass: per-pass caches are emptied and the cycle budget renewed. */
  beginPass(): void {
    this.pass++;
    this.budget = 50_000;
    this.budgetSpent = false;
    for (const ctx of this.contexts.values()) {
      this.budget += 20 * ctx.size;
      ctx.memo.clear();
      ctx.rangeCache.clear();
      ctx.cyclic.clear();
    }
    this.cyclicMemo.clear();
    for (const ctx of this.contexts.values()) {
      if (ctx.warmedRanges.size > 0) ctx.warmedRanges = new Set();
    }
  }

  /**
   * Replaces one cell's content (undefined removes it) and forgets what was
   * computed from its old content. Returns true when a formula text changed,
   * which the caller must follow with `formulasChanged`.
   */
  replaceCell(ctx: SheetContext, key: string, cell: Cell | undefined): boolean {
    const slot = slotOf(ctx, key);
    const before = slotBody(ctx, key, slot);
    if (slot.info !== null) slot.info.uses--;
    const had = key in ctx.cells;
    if (cell) ctx.cells[key] = cell;
    else delete ctx.cells[key];
    slot.cell = cell;
    ctx.size += (cell ? 1 : 0) - (had ? 1 : 0);
    // Emptied, not deleted: deleting and adding keys of a large Map makes V8 rehash it every time.
    slot.body = undefined;
    slot.value = undefined;
    slot.number = undefined;
    slot.operand = undefined;
    slot.info = null;
    const after = slotBody(ctx, key, slot);
    if (after === null) {
      const node = ctx.graph.nodes.get(key);
      if (node) dropNode(node);
    }
    return before !== after;
  }

  /** A cell replaced by one of the same text (another format, say): nothing is computed again. */
  keepCell(ctx: SheetContext, key: string, cell: Cell): void {
    ctx.cells[key] = cell;
    const slot = ctx.slots.get(key);
    if (slot !== undefined) slot.cell = cell;
  }

  /** Formula texts changed: what was judged from them is judged again when needed. */
  formulasChanged(): void {
    this.cyclesCache = null;
  }

  /** Forgets a formula cell's value, so the next pass computes it again. */
  forget(ctx: SheetContext, key: string, slot: CellSlot | undefined = ctx.slots.get(key)): void {
    if (slot !== undefined) {
      slot.value = undefined;
      slot.number = undefined;
      slot.operand = undefined;
    }
  }

  sawVolatile(): void {
    this.volatileSeen = true;
    if (this.current) markVolatile(this.current);
  }

  /** The context of a sheet's cells. */
  context(id: string, cells: CellMap): SheetContext {
    let ctx = this.contexts.get(id);
    if (!ctx) {
      ctx = {
        id,
        cells,
        size: 0,
        graph: newGraphSheet(),
        memo: new Map(),
        rangeCache: new Map(),
        scope: undefined as unknown as SheetScope,
        slots: new Map(),
        bodies: new Map(),
        cyclic: new Set(),
        warmedRanges: new Set(),
      };
      ctx.scope = new SheetScope(this, ctx);
      this.contexts.set(id, ctx);
      ctx.size = Object.keys(cells).length;
      this.budget += 20 * ctx.size;
    }
    return ctx;
  }

  /** Cells that belong to none of the workbook's sheets get a context of their own. */
  contextForCells(cells: CellMap): SheetContext {
    const owner = this.sheets?.find((s) => s.cells === cells);
    return owner ? this.context(owner.id, cells) : this.context("\u0000own", cells);
  }

  /** The reference cycles among the formula cells; worked out when a cycle is first met, kept while no formula text changes. */
  private cycles(): CycleMap<SheetContext> {
    if (!this.cyclesCache) {
      const graphs = [...this.contexts.values()].map((ctx) => ({
        ctx,
        body: (key: string) => bodyOf(ctx, key),
        formulaKeys: () => Object.keys(ctx.cells).filter((k) => bodyOf(ctx, k) !== null),
      }));
      const byContext = new Map(graphs.map((g) => [g.ctx, g]));
      const found = findCycles(graphs, (from, prefix) => {
        const target = prefix === null ? from.ctx : this.sheetNamed(prefix);
        return target ? byContext.get(target) : undefined;
      });
      this.cyclesCache = {
        outside: new Map([...found.outside].map(([g, keys]) => [g.ctx, keys])),
        component: new Map([...found.component].map(([g, ids]) => [g.ctx, ids])),
        members: found.members.map((m) => m.map(([g, key]): [SheetContext, string] => [g.ctx, key])),
      };
    }
    return this.cyclesCache;
  }

  /**
   * What a cyclic cell's value depends on: the cells of its own cycle being
   * computed above it. Null when the cell is in no cycle written in the formulas.
   */
  private chainKey(ctx: SheetContext, key: string): string | null {
    const cycles = this.cycles();
    const component = cycles.component.get(ctx)?.get(key);
    // In a large cycle the sets above a cell rarely repeat; the pass's budget bounds the work there.
    if (component === undefined || cycles.members[component].length > MAX_SHARED_CYCLE) return null;
    let id = `${component}|${key}|${ctx.id}|`;
    cycles.members[component].forEach(([c, k], i) => {
      if (inChain(c, k)) id += `${i},`;
    });
    return id;
  }

  private sheetNamed(name: string): SheetContext | undefined {
    if (!this.sheets) return undefined;
    return this.byName.get(name.toLowerCase()) ?? this.contexts.get(name);
  }

  /** Whether this pass ran out of its budget for cells caught in cycles, which made some of them "#CIRCULAR". */
  budgetSpent = false;

  /** The shown value of a cell: plain texts trimmed, formulas computed. */
  cellValue(ctx: SheetContext, key: string, warmFirst = true): string {
    const slot = slotOf(ctx, key);
    const value = this.presentValue(ctx, key, slot, warmFirst);
    return value === KEPT_NUMBER ? valueText(slot)! : (value ?? "");
  }

  /** `presentValue` with a kept number given as the number, which stands for its text. */
  shownValue(ctx: SheetContext, key: string, slot: CellSlot, warmFirst = true): string | number | undefined {
    const value = this.presentValue(ctx, key, slot, warmFirst);
    return value === KEPT_NUMBER ? slot.number! : value;
  }

  /** The shown value of a cell (`KEPT_NUMBER`: the number kept in its slot), or undefined when the cell is not present. */
  presentValue(ctx: SheetContext, key: string, slot: CellSlot, warmFirst = true): Computed | undefined {
    const cell = slot.cell;
    if (cell === undefined) return undefined;
    // A formula whose body was read already is computed without looking at its cell again
    // (nor at the body's text: a slot has body info exactly while its body is a formula).
    let body: string | null;
    if (slot.info !== null) body = slot.body as string;
    else {
      if (!cell.raw) return "";
      body = slotBody(ctx, key, slot);
      if (body === null) return cell.raw.trim();
    }
    if (this.reuse && warmFirst) this.warm(ctx, key);
    try {
      return this.formulaValue(ctx, key, body, slot);
    } catch (e) {
      // Computed straight away, a long chain of cells not yet computed runs too deep: compute it from its far end.
      if (e instanceof ChainTooDeep && !warmFirst && this.reuse) return this.presentValue(ctx, key, slot, true);
      if (e instanceof ChainTooDeep) return ERROR;
      if (e instanceof CycleBudgetSpent) {
        this.budgetSpent = true;
        return CIRCULAR;
      }
      throw e;
    }
  }

  /** What a same-sheet reference gives: plain texts as stored, formulas computed. */
  referenceValue(ctx: SheetContext, key: string): string {
    const value = this.reference(ctx, key);
    return value === KEPT_NUMBER ? valueText(this.readSlot!)! : value;
  }

  /** `referenceValue`, with a kept number left in the read slot (`readSlot`). */
  private reference(ctx: SheetContext, key: string): Computed {
    const dep = this.current ? readsCell(this.current, ctx.graph, key) : null;
    let slot = dep?.slot;
    if (slot === undefined) {
      slot = slotOf(ctx, key);
      if (dep) dep.slot = slot;
    }
    this.readSlot = slot;
    if (slot.number !== undefined) {
      ctx.scope.lastClosed = false;
      return KEPT_NUMBER;
    }
    const cached = slot.value;
    if (cached !== undefined) {
      ctx.scope.lastClosed = false;
      return cached;
    }
    if (slot.depth >= 0) {
      this.metCycle = true;
      ctx.scope.lastClosed = true;
      return CIRCULAR;
    }
    const body = slotBody(ctx, key, slot);
    let value: Computed;
    if (body === null) {
      value = slot.cell?.raw ?? "";
      slot.value = value;
      slot.operand = undefined;
    } else {
      value = this.formulaValue(ctx, key, body, slot);
      // Computing it read other cells: the slot read last is this one again.
      this.readSlot = slot;
    }
    ctx.scope.lastClosed = false;
    return value;
  }

  /** What an expression reads a reference as: its value as an operand, kept beside the value for the next reader. */
  resolveOperand(ctx: SheetContext, ref: string, plain: boolean): Operand {
    let key = ref;
    if (!plain) {
      const parts = referenceParts(ref);
      if (parts.sheet !== null) return operandOf(this.resolve(ctx, ref, false));
      key = parts.key;
    }
    const value = this.reference(ctx, key);
    const slot = this.readSlot!;
    if (value === KEPT_NUMBER) return slot.number!;
    // A value not kept (a cycle's) is read afresh.
    if (slot.value !== value) return operandOf(value);
    return (slot.operand ??= operandOf(value));
  }

  resolve(ctx: SheetContext, ref: string, plain = isPlainKey(ref)): string {
    // Most references name a cell of their own sheet as its key; those skip the lookup of their parts.
    if (plain) return this.referenceValue(ctx, ref);
    const { sheet, key } = referenceParts(ref);
    if (sheet === null) return this.referenceValue(ctx, key);
    const target = this.sheetNamed(sheet);
    if (!target) {
      ctx.scope.lastClosed = false;
      return REF_MISSING_SHEET;
    }
    if (this.current) readsCell(this.current, target.graph, key);
    // Another sheet's cell gives its shown value, as evaluateCell would.
    return this.otherSheetValue(ctx, target, key);
  }

  /**
   * The values of a range's cells, as references to them give them (another
   * sheet's cells as shown there). Recorded as one read of the whole range.
   */
  rangeValues(ctx: SheetContext, range: SheetRange): readonly string[] {
    const target = range.sheet === null ? ctx : this.sheetNamed(range.sheet);
    if (!target) throw new SheetMissing();
    const c0 = Math.min(range.start.col, range.end.col);
    const c1 = Math.max(range.start.col, range.end.col);
    const r0 = Math.min(range.start.row, range.end.row);
    const r1 = Math.max(range.start.row, range.end.row);
    const reader = this.current;
    if (reader) readsRange(reader, rangeReaders(target.graph, c0, c1, r0, r1));
    const id = `${c0},${c1},${r0},${r1}`;
    const cached = this.reuse ? target.rangeCache.get(id) : undefined;
    if (cached) return cached;
    // The range's cells are read without recording each of them.
    this.current = null;
    const outerMet = this.metCycle;
    this.metCycle = false;
    let values: string[];
    try {
      const keys = rangeKeys(range);
      values = new Array(keys.length);
      if (target === ctx) for (let i = 0; i < keys.length; i++) values[i] = this.referenceValue(target, keys[i]);
      else for (let i = 0; i < keys.length; i++) values[i] = this.otherSheetValue(ctx, target, keys[i]);
    } finally {
      this.current = reader;
    }
    const met = this.metCycle;
    this.metCycle = outerMet || met;
    if (!met && this.reuse) target.rangeCache.set(id, values);
    return values;
  }

  /** A cell of another sheet, as a reference from `from` gives it: its shown value. */
  private otherSheetValue(from: SheetContext, target: SheetContext, key: string): string {
    const slot = slotOf(target, key);
    if (slot.depth >= 0) {
      this.metCycle = true;
      from.scope.lastClosed = true;
      return CIRCULAR;
    }
    const body = slotBody(target, key, slot);
    const computed = body === null ? (slot.cell?.raw ?? "").trim() : this.formulaValue(target, key, body, slot);
    const value = computed === KEPT_NUMBER ? valueText(slot)! : computed;
    // The computation may have closed cycles of its own; this reference closed none.
    from.scope.lastClosed = false;
    return value;
  }

  private formulaValue(ctx: SheetContext, key: string, body: string, slot: CellSlot): Computed {
    if (slot.number !== undefined) return KEPT_NUMBER;
    const cached = slot.value;
    if (cached !== undefined) return cached;
    if (this.depth >= MAX_CHAIN_DEPTH) throw new ChainTooDeep();
    if (--this.budget < 0 && ctx.cyclic.has(key)) throw new CycleBudgetSpent();
    let node: FormulaNode | null = null;
    if (this.track) {
      const hint = this.nodeHint;
      node = hint !== null && hint.key === key && hint.sheet === ctx.graph && !hint.dead ? hint : nodeOf(ctx.graph, key);
      if (node.pass !== this.pass) startReads(node, this.pass);
      node.slot = slot;
    }
    let cycleKey: string | null = null;
    if (this.reuse && ctx.cyclic.size !== 0 && ctx.cyclic.has(key)) {
      // Computed before in this pass with the same cells of its cycle above it: the same value.
      cycleKey = this.chainKey(ctx, key);
      const seen = cycleKey === null ? undefined : this.cyclicMemo.get(cycleKey);
      if (seen !== undefined) {
        if (node) endReads(node);
        this.metCycle = true;
        return seen;
      }
    }
    // Only a body several cells hold is shared; most formula texts are their cell's own.
    const info = slot.info!;
    const shareable = this.reuse && info.uses > 1;
    if (shareable) {
      // Another cell with the same formula text on this sheet already gave the value.
      const shared = ctx.memo.get(body);
      if (shared) {
        if (node && shared.node) adoptReads(node, shared.node);
        if (node) endReads(node);
        slot.value = shared.value;
        slot.operand = undefined;
        return shared.value;
      }
    }
    slot.depth = this.depth++;
    const outerMet = this.metCycle;
    const outerVolatile = this.volatileSeen;
    const outerNode = this.current;
    this.metCycle = false;
    this.volatileSeen = false;
    if (this.track) this.current = node;
    let value: Computed;
    let operand: number | undefined;
    try {
      value = evaluateBodyKeeping(ctx.scope, body, (info.parsed ??= parsedBody(body)));
      operand = ctx.scope.resultNumber;
    } catch (e) {
      if (e instanceof ChainTooDeep || e instanceof CycleBudgetSpent) throw e;
      if (e instanceof RangeError && /call stack/i.test(e.message)) throw new ChainTooDeep();
      value = e instanceof SheetMissing ? REF_MISSING_SHEET : ERROR;
    } finally {
      if (node) endReads(node);
      slot.depth = -1;
      this.depth--;
      this.current = outerNode;
    }
    const volatile = this.volatileSeen;
    this.volatileSeen = outerVolatile;
    if (!this.reuse) {
      this.metCycle ||= outerMet;
    } else if (!this.metCycle || this.cycles().outside.get(ctx)?.has(key)) {
      // A result that met no cycle is the same whatever chain leads here;
      // so is one whose cycle lies wholly below this cell.
      if (value === KEPT_NUMBER) {
        slot.number = operand;
        if (!volatile && shareable && !this.metCycle) ctx.memo.set(body, { value: valueText(slot)!, node });
      } else {
        slot.value = value;
        if (!volatile && shareable && !this.metCycle) ctx.memo.set(body, { value, node });
      }
      slot.operand = operand;
      this.metCycle = outerMet;
      return value;
    } else {
      ctx.cyclic.add(key);
      cycleKey ??= this.chainKey(ctx, key);
      if (value === KEPT_NUMBER) value = numberText(operand!);
      if (cycleKey !== null && !volatile) this.cyclicMemo.set(cycleKey, value);
    }
    return value === KEPT_NUMBER ? numberText(operand!) : value;
  }

  /**
   * Computes the formula cells a cell depends on, deepest first, so that
   * computing the cell itself finds them cached and the recursion stays
   * shallow even for chains of thousands of cells.
   */
  private warm(ctx: SheetContext, key: string): void {
    if (this.depth > 0 || known(slotOf(ctx, key))) return;
    const pass = this.pass;
    const stack: [SheetContext, string, boolean][] = [[ctx, key, false]];
    while (stack.length > 0) {
      const [c, k, ready] = stack.pop()!;
      const slot = slotOf(c, k);
      if (known(slot)) continue;
      const body = slotBody(c, k, slot);
      if (body === null) continue;
      if (ready) {
        try {
          this.formulaValue(c, k, body, slot);
        } catch (e) {
          if (!(e instanceof ChainTooDeep || e instanceof CycleBudgetSpent)) throw e;
        }
        continue;
      }
      if (slot.warmed === pass) continue;
      slot.warmed = pass;
      stack.push([c, k, true]);
      for (const dep of directReferences(body)) {
        const target = dep.sheet === null ? c : this.sheetNamed(dep.sheet);
        if (!target) continue;
        if (dep.range !== null) {
          // Every formula cell of a range is queued the first time the range is seen.
          if (target.warmedRanges.has(dep.range)) continue;
          target.warmedRanges.add(dep.range);
        }
        for (const depKey of dep.keys) {
          const slot = slotOf(target, depKey);
          if (slot.warmed !== pass && !known(slot) && slotBody(target, depKey, slot) !== null) {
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
  cellByKey(key: string): string {
    return this.resolver(key);
  }
  formula(body: string): string {
    return evaluateBody(this, body);
  }
  rangeValues(range: SheetRange): readonly string[] {
    return this.resolveRange(range);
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
