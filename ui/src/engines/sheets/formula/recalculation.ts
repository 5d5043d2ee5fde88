// A workbook's values kept up to date across edits. The first pass computes
// everything and records what each formula reads; an edit then computes
// again only the edited cells and the formulas that read them, directly, in
// a range or through other formulas, plus the formulas that call volatile
// functions (RAND, RANDBETWEEN, NOW, TODAY), which change at every
// recalculation. The values are those a full pass would give.
import { parseCellKey } from "../address";
import type { Cell, Sheet } from "../model";
import { Evaluation, slotOf, type CellSlot, type SheetContext } from "./engine";
import { numberText } from "./values";
import { readersOf, readersOfNode, volatileNodes, type FormulaNode, type GraphSheet } from "./graph";

export interface CellChange {
  sheetId: string;
  key: string;
  /** The cell's shown value after the edit. */
  value: string;
}

/** A cell's new content: a cell, its raw text, or null to clear it. */
export type CellEdit = Cell | string | null;

function sameStructure(a: readonly Sheet[], b: readonly Sheet[]): boolean {
  return a.length === b.length && a.every((s, i) => s.id === b[i].id && s.name === b[i].name);
}

/** The keys in which `next` may differ from `previous`, or null when unknown. */
export type ChangedKeys = (next: Sheet["cells"], previous: Sheet["cells"]) => readonly string[] | null;

/** A shown value as held (a number stands for its text) → its text. */
const shownText = (shown: string | number): string => (typeof shown === "number" ? numberText(shown) : shown);

/** Whether two shown values as held have the same text; a number's text is only made beside a text. */
function sameShown(a: string | number | undefined, b: string | number | undefined): boolean {
  if (a === b) return true;
  if (typeof a === "number") return typeof b === "string" && numberText(a) === b;
  return typeof b === "number" && typeof a === "string" && numberText(b) === a;
}

/** Whether a row of a sheet is drawn right after an update (its formulas are computed at once). */
export type ShownNow = (sheetId: string, row: number) => boolean;

/** The cells one pass computes, in order, and how far it got. */
interface LatePart {
  /** The stamp the pass gives the rows it changes. */
  stamp: number;
  sheets: SheetContext[];
  keys: string[];
  /** The formula node of each marked cell, where the marking had it. */
  nodes: (FormulaNode | undefined)[];
  next: number;
  /** Flat pairs (slot, shown value before) of the whole pass, kept to undo it when it is cut short: no array per cell. */
  previous: (CellSlot | string | number | undefined)[];
  changes: CellChange[];
  /** Which leaving of formulas for later this is (0: none yet); slots and rows left carry it. */
  round: number;
}

// Rounds of formulas left for later, of every calculation: a slot's mark never matches another round.
let lateRounds = 0;

// Row stamps of every calculation come from one counter, so a new calculation's never repeat an old one's.
let stamps = 0;

export class WorkbookCalculation {
  private run!: Evaluation;
  private sheets!: Sheet[];
  private contexts!: Map<string, SheetContext>;
  private byGraph!: Map<GraphSheet, SheetContext>;
  /** The caller's cell map each sheet was last brought to, so an unchanged one is skipped without a diff. */
  private given = new Map<string, Sheet["cells"]>();
  /** Per sheet, the stamp of the last change of any cell of each row (its content or shown value), by row. */
  private rowStamps = new Map<string, number[]>();
  /** The stamp of the last change that may have touched every row. */
  private allStamp = 0;
  /** Off while `follow` runs: its caller reads values and stamps, so no list of changes is made. */
  private listing = true;
  /**
   * The formulas of the last pass left to compute after the caller's shown
   * rows: computed in slices (`finishLate`), or all at once as soon as
   * anything reads one of them, their rows' stamps or the calculation's state.
   */
  private late: LatePart | null = null;
  /** Per sheet, by row: the round of `late` that left formulas of the row for later (the slots carry theirs). */
  private lateRows = new Map<string, number[]>();
  /**
   * Called when finishing the late formulas had to compute everything again
   * (cells caught in cycles used up the pass's work): every row may show
   * other values, the shown ones included.
   */
  onRecomputed: (() => void) | null = null;

  constructor(sheets: readonly Sheet[]) {
    this.rebuild(sheets);
  }

  /** Computes everything afresh, as after a structure change (rows, columns, sheets, sort, fill). */
  rebuild(sheets: readonly Sheet[]): void {
    this.dropLate();
    // The calculation owns its copies of the cell maps, so edits never touch the caller's sheets.
    this.sheets = sheets.map((s) => ({ ...s, cells: { ...s.cells } }));
    this.given = new Map(sheets.map((s) => [s.id, s.cells]));
    this.allStamp = ++stamps;
    this.rowStamps = new Map();
    this.run = new Evaluation(this.sheets, true, true);
    this.contexts = new Map();
    for (const sheet of this.sheets) {
      const ctx = this.run.context(sheet.id, sheet.cells);
      this.contexts.set(sheet.id, ctx);
    }
    this.byGraph = new Map([...this.contexts.values()].map((c) => [c.graph, c]));
    this.run.beginPass();
    // Each present cell's shown value is kept in its slot of the evaluation.
    for (const sheet of this.sheets) {
      const ctx = this.contexts.get(sheet.id)!;
      for (const key of Object.keys(sheet.cells)) {
        const slot = slotOf(ctx, key);
        slot.shown = this.run.shownValue(ctx, key, slot) ?? "";
      }
    }
  }

  /** The shown value of a cell ("" for a cell that is not present or a sheet that does not exist). */
  value(sheetId: string, key: string): string {
    let slot = this.contexts.get(sheetId)?.slots.get(key);
    if (slot !== undefined && this.late !== null && slot.late === this.late.round) {
      this.settle();
      slot = this.contexts.get(sheetId)?.slots.get(key);
    }
    const shown = slot?.shown;
    if (typeof shown !== "number") return shown ?? "";
    // Made once: the grid reads a shown cell's value at every drawing of its line.
    return (slot!.shown = numberText(shown));
  }

  /** Shown values of every present cell of a sheet. */
  values(sheetId: string): Record<string, string> {
    this.settle();
    const values: Record<string, string> = {};
    for (const [key, slot] of this.contexts.get(sheetId)?.slots ?? []) if (slot.shown !== undefined) values[key] = shownText(slot.shown);
    return values;
  }

  /**
   * A number that changes whenever a cell of the row, or its shown value,
   * changed: what is drawn for a row whose stamp stayed is still right.
   */
  rowStamp(sheetId: string, row: number): number {
    if (this.late !== null && this.lateRows.get(sheetId)?.[row] === this.late.round) this.settle();
    return Math.max(this.allStamp, this.rowStamps.get(sheetId)?.[row] ?? 0);
  }

  /** Notes a change of a cell, its content or shown value, under `stamp`. */
  private touch(sheetId: string, key: string, stamp: number, row = parseCellKey(key)?.row ?? -1): void {
    if (row < 0) {
      this.allStamp = stamp;
      return;
    }
    let rows = this.rowStamps.get(sheetId);
    // An array rather than a Map: an edit under a running total touches thousands of rows.
    if (!rows) this.rowStamps.set(sheetId, (rows = []));
    rows[row] = stamp;
  }

  /** The sheets as the calculation holds them, edits included. */
  currentSheets(): readonly Sheet[] {
    this.settle();
    return this.sheets;
  }

  /** Applies cell edits to one sheet and recalculates what depends on them; returns the cells whose shown value changed. */
  setCells(sheetId: string, edits: Record<string, CellEdit>): CellChange[] {
    this.settle();
    const ctx = this.contexts.get(sheetId);
    if (!ctx) return [];
    // The held cells now differ from any map the caller gave.
    this.given.delete(sheetId);
    return this.apply([[ctx, edits]]);
  }

  /** Recalculates the volatile formulas and what reads them, as any edit does. */
  recalculate(): CellChange[] {
    this.settle();
    return this.apply([]);
  }

  /**
   * Brings the calculation to a new version of the workbook: cells whose
   * content changed are edits; any change of the sheets themselves (added,
   * removed, renamed, reordered) computes everything again. `changed`
   * may name the keys in which a sheet's new cell map differs from the one
   * given last, so only those are compared.
   */
  update(sheets: readonly Sheet[], changed?: ChangedKeys, shownNow?: ShownNow): CellChange[] {
    this.settle();
    if (!sameStructure(this.sheets, sheets)) {
      const before = this.contexts;
      this.rebuild(sheets);
      return this.changesSince(before);
    }
    const batches: [SheetContext, Record<string, CellEdit>][] = [];
    let stamp = 0;
    sheets.forEach((next, i) => {
      const held = this.sheets[i].cells;
      const previous = this.given.get(next.id);
      if (next.cells === held || next.cells === previous) return;
      this.given.set(next.id, next.cells);
      const edits: Record<string, CellEdit> = {};
      const given = next.cells;
      const ctx = this.contexts.get(next.id)!;
      const compare = (key: string) => {
        const cell = given[key];
        const old = held[key];
        if (cell === undefined) {
          if (old !== undefined) edits[key] = null;
        } else if (old !== cell && (old?.raw ?? "") !== (cell.raw ?? "")) edits[key] = cell;
        else if (old !== cell) {
          // Same text, other content (a format, say): no value changes, the cell is drawn again.
          this.run.keepCell(ctx, key, cell);
          this.touch(next.id, key, (stamp ||= ++stamps));
        }
      };
      const keys = previous && changed ? changed(given, previous) : null;
      if (keys) {
        for (const key of keys) compare(key);
      } else {
        // for..in rather than Object.entries: no pair array per cell on large sheets.
        for (const key in given) compare(key);
        for (const key in held) if (!(key in given)) edits[key] = null;
      }
      batches.push([ctx, edits]);
    });
    return this.apply(batches, shownNow);
  }

  /**
   * `update` for a caller that reads the values it shows and the rows'
   * stamps afterwards: the cells whose value changed are not listed, which
   * spares a text for each of thousands of changed results.
   *
   * `shownNow` names the rows the caller draws next: the formulas to compute
   * in other rows are left for `finishLate`, or for the first read of any of
   * them (their values, their rows' stamps), which computes them all first.
   * What anything reads is always what a full pass gives.
   */
  follow(sheets: readonly Sheet[], changed?: ChangedKeys, shownNow?: ShownNow): void {
    this.listing = false;
    try {
      this.update(sheets, changed, shownNow);
    } finally {
      this.listing = true;
    }
  }

  private apply(batches: [SheetContext, Record<string, CellEdit>][], shownNow?: ShownNow): CellChange[] {
    const run = this.run;
    run.beginPass();
    const pass = run.pass;
    const stamp = ++stamps;
    const computeSheets: SheetContext[] = [];
    const computeKeys: string[] = [];
    const stack: FormulaNode[] = [];
    // The formula node of each marked cell, where the marking had it.
    const computeNodes: (FormulaNode | undefined)[] = [];
    const mark = (node: FormulaNode) => {
      if (node.marked === pass) return;
      node.marked = pass;
      stack.push(node);
    };
    let formulasChanged = false;
    for (const [ctx, edits] of batches) {
      for (const [key, edit] of Object.entries(edits)) {
        const cell = edit === null ? undefined : typeof edit === "string" ? { ...ctx.cells[key], raw: edit } : edit;
        if (run.replaceCell(ctx, key, cell)) formulasChanged = true;
        this.touch(ctx.id, key, stamp);
        // An edited formula that also reads another edited cell is computed once.
        const node = ctx.graph.nodes.get(key);
        if (node) node.marked = pass;
        computeSheets.push(ctx);
        computeKeys.push(key);
      }
    }
    if (formulasChanged) run.formulasChanged();
    for (let i = 0; i < computeKeys.length; i++) {
      const ref = parseCellKey(computeKeys[i]);
      readersOf(computeSheets[i].graph, computeKeys[i], ref?.col ?? -1, ref?.row ?? -1, mark);
    }
    for (const ctx of this.contexts.values()) volatileNodes(ctx.graph, mark);
    // Everything that reads a marked formula is marked too.
    while (stack.length > 0) {
      const node = stack.pop()!;
      const ctx = this.byGraph.get(node.sheet)!;
      run.forget(ctx, node.key, node.slot);
      computeSheets.push(ctx);
      computeKeys.push(node.key);
      computeNodes[computeKeys.length - 1] = node;
      readersOfNode(node, mark);
    }
    const part: LatePart = {
      stamp,
      sheets: computeSheets,
      keys: computeKeys,
      nodes: computeNodes,
      next: 0,
      previous: [],
      changes: [],
      round: 0,
    };
    // Only a caller that reads values and stamps afterwards has formulas left for later.
    const later = this.listing ? undefined : shownNow;
    if (later) {
      const deferred: number[] = [];
      for (let i = 0; i < computeKeys.length; i++) {
        const node = computeNodes[i];
        if (node !== undefined && !later(computeSheets[i].id, node.row)) deferred.push(i);
        else this.compute(part, i);
        if (this.run.budgetSpent) return this.recompute(part);
      }
      if (deferred.length > 0) this.leave(part, deferred);
      return part.changes;
    }
    for (let i = 0; i < computeKeys.length; i++) {
      this.compute(part, i);
      if (run.budgetSpent) return this.recompute(part);
    }
    return part.changes;
  }

  /** Computes the `i`th cell of a pass and notes a change of its shown value. */
  private compute(part: LatePart, i: number): void {
    const run = this.run;
    const ctx = part.sheets[i];
    const key = part.keys[i];
    const node = part.nodes[i];
    const slot = node?.slot ?? slotOf(ctx, key);
    // Marked cells come in the order the marks spread, mostly readers after what they read.
    run.nodeHint = node ?? null;
    const shown = run.shownValue(ctx, key, slot, false);
    run.nodeHint = null;
    const before = slot.shown;
    part.previous.push(slot, before);
    slot.shown = shown;
    if (!sameShown(before, shown)) {
      if (this.listing) part.changes.push({ sheetId: ctx.id, key, value: shown === undefined ? "" : shownText(shown) });
      // A marked formula's node knows its row.
      this.touch(ctx.id, key, part.stamp, node ? node.row : undefined);
    }
  }

  /**
   * Cells caught in cycles used up the pass's work; which of them show
   * "#CIRCULAR" then depends on the order of work, so do the whole pass.
   */
  private recompute(part: LatePart): CellChange[] {
    const previous = part.previous;
    for (let i = previous.length - 2; i >= 0; i -= 2) (previous[i] as CellSlot).shown = previous[i + 1] as string | number | undefined;
    const before = this.contexts;
    this.rebuild(this.sheets);
    return this.changesSince(before);
  }

  /** Keeps the pass's cells at `indexes` for later: their slots and rows are noted, so a read of one finishes them first. */
  private leave(part: LatePart, indexes: number[]): void {
    const round = ++lateRounds;
    const keys: string[] = [];
    const sheets: SheetContext[] = [];
    const nodes: (FormulaNode | undefined)[] = [];
    for (const i of indexes) {
      const node = part.nodes[i]!;
      const ctx = part.sheets[i];
      keys.push(part.keys[i]);
      sheets.push(ctx);
      nodes.push(node);
      (node.slot ?? slotOf(ctx, node.key)).late = round;
      let rows = this.lateRows.get(ctx.id);
      // An array by row, like the stamps: a running total leaves thousands of rows.
      if (!rows) this.lateRows.set(ctx.id, (rows = []));
      rows[node.row] = round;
    }
    this.late = { ...part, keys, sheets, nodes, next: 0, round };
  }

  /** Whether formulas of the last pass are still to compute. */
  hasLate(): boolean {
    return this.late !== null;
  }

  /**
   * Computes formulas left for later while `hasTime` says so; answers
   * whether none is left.
   */
  finishLate(hasTime: () => boolean = () => true): boolean {
    const part = this.late;
    if (!part) return true;
    const end = part.keys.length;
    while (part.next < end) {
      // A look at the clock every few cells: one cell takes a microsecond or two.
      const stop = Math.min(end, part.next + 64);
      for (; part.next < stop; part.next++) {
        this.compute(part, part.next);
        if (this.run.budgetSpent) {
          this.dropLate();
          this.recompute(part);
          this.onRecomputed?.();
          return true;
        }
      }
      if (part.next < end && !hasTime()) return false;
    }
    this.dropLate();
    return true;
  }

  // Marks of an earlier round no longer match any round under way.
  private dropLate(): void {
    this.late = null;
  }

  /** Every formula left for later is computed: before anything reads the calculation's state. */
  private settle(): void {
    if (this.late) this.finishLate();
  }

  /** The cells whose shown value differs from what the contexts before held. */
  private changesSince(before: Map<string, SheetContext>): CellChange[] {
    const changes: CellChange[] = [];
    if (!this.listing) return changes;
    for (const [sheetId, ctx] of this.contexts) {
      const old = before.get(sheetId)?.slots;
      for (const [key, slot] of ctx.slots) {
        if (slot.shown !== undefined && !sameShown(old?.get(key)?.shown, slot.shown)) changes.push({ sheetId, key, value: shownText(slot.shown) });
      }
      for (const [key, slot] of old ?? []) {
        if (slot.shown !== undefined && ctx.slots.get(key)?.shown === undefined) changes.push({ sheetId, key, value: "" });
      }
    }
    return changes;
  }
}

