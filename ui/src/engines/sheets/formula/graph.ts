// Who reads what: the cells and ranges each formula cell read when it was
// last computed, and the reverse, so an edit finds every formula that must
// be computed again. Reads are recorded while formulas are evaluated, so
// the graph holds exactly what the values depend on.
//
// A reader entry carries the stamp of the reads that recorded it; it counts
// only while the reader's reads still carry that stamp. Entries are never
// deleted one by one: deleting and re-adding keys of a large Map makes V8
// rehash it at every step. A formula computed again mostly reads what it
// read before, in the same order; while it does, its entries stand as they
// are and none is touched. Only when its reads part from the earlier ones
// do they get a new stamp, which leaves the entries it no longer reads out.
import { parseCellKey } from "../address";
import type { CellSlot } from "./engine";

export interface GraphSheet {
  /** Formula cells of this sheet by key. */
  nodes: Map<string, FormulaNode>;
  /** Formula cells that read a cell, by the read cell's key, with the stamp of the reads that recorded it. */
  readers: Map<string, Map<FormulaNode, number>>;
  /** Ranges read by some formula, by their bounds. */
  ranges: Map<string, RangeReaders>;
  /** Ranges by column, so an edit looks only at ranges over its column. */
  rangesByColumn: Map<number, ColumnRanges>;
  /** Ranges wider than `WIDE` columns, listed under no column and checked on every edit. */
  wide: ColumnRanges;
  /** Formula cells that called a function whose value changes at every recalculation. */
  volatiles: Set<FormulaNode>;
}

export interface FormulaNode {
  sheet: GraphSheet;
  key: string;
  /** The cell's position, or col -1 for a key that names no cell. */
  col: number;
  row: number;
  /**
   * What the cell read, in order. While a computation matches the one
   * before, its entries are checked in place rather than listed again;
   * only the first read that differs cuts the list there.
   */
  deps: Dependency[];
  /** While matching: how many of `deps` the computation under way has read again. */
  read: number;
  /** The pass that last computed this cell; reads of a later pass replace the recorded ones. */
  pass: number;
  /** The stamp its counting reader entries carry: the pass whose reads first differed from those before. */
  stamp: number;
  /** The computation under way has so far read exactly what `deps` begins with. */
  matching: boolean;
  /** The cell is no longer a formula. */
  dead: boolean;
  /** The pass that last marked this cell for computing again. */
  marked: number;
  volatile: boolean;
  /** The formula cells that read this cell (the sheet's `readers` entry for its key), once there is one. */
  readers: Map<FormulaNode, number> | undefined;
  /** The evaluation's entry for the cell, once the cell is computed. */
  slot: CellSlot | undefined;
}

export interface RangeReaders {
  sheet: GraphSheet;
  point: false;
  c0: number;
  c1: number;
  r0: number;
  r1: number;
  readers: Map<FormulaNode, number>;
}

export interface PointDependency {
  sheet: GraphSheet;
  key: string;
  /** The read cell's readers: the sheet's `readers` entry for the key. */
  readers: Map<FormulaNode, number>;
  point: true;
  /** The read cell's entry in the evaluation, once known: a computation that reads the same again skips the sheet's large map. */
  slot: CellSlot | undefined;
}

export type Dependency = PointDependency | RangeReaders;

/**
 * The ranges over one column, by blocks of rows: an edit checks the
 * ranges of its row's block, not every range of the column (a sheet with
 * a row sum per row has thousands over each column). Ranges spanning many
 * blocks are listed once, as tall, and checked on every edit of the column.
 */
export interface ColumnRanges {
  tall: RangeReaders[];
  blocks: (RangeReaders[] | undefined)[];
}

const BLOCK_SHIFT = 5;
/** A range over more blocks than this is listed as tall. */
const MAX_BLOCKS = 16;

const newColumnRanges = (): ColumnRanges => ({ tall: [], blocks: [] });

function addToColumn(column: ColumnRanges, entry: RangeReaders): void {
  const b0 = entry.r0 >> BLOCK_SHIFT;
  const b1 = entry.r1 >> BLOCK_SHIFT;
  if (b1 - b0 >= MAX_BLOCKS) {
    column.tall.push(entry);
    return;
  }
  for (let b = b0; b <= b1; b++) {
    const list = column.blocks[b];
    if (list === undefined) column.blocks[b] = [entry];
    else list.push(entry);
  }
}

export function newGraphSheet(): GraphSheet {
  return { nodes: new Map(), readers: new Map(), ranges: new Map(), rangesByColumn: new Map(), wide: newColumnRanges(), volatiles: new Set() };
}

export function nodeOf(sheet: GraphSheet, key: string): FormulaNode {
  let node = sheet.nodes.get(key);
  if (!node) {
    const ref = parseCellKey(key);
    node = {
      sheet,
      key,
      col: ref?.col ?? -1,
      row: ref?.row ?? -1,
      deps: [],
      read: 0,
      pass: -1,
      stamp: -1,
      matching: false,
      dead: false,
      marked: -1,
      volatile: false,
      readers: sheet.readers.get(key),
      slot: undefined,
    };
    sheet.nodes.set(key, node);
  }
  return node;
}

/** Starts a node's computation in a pass: its reads are recorded afresh. */
export function startReads(node: FormulaNode, pass: number): void {
  // The list stays: reads that repeat the last computation's are checked against it in place.
  node.read = 0;
  node.volatile = false;
  node.pass = pass;
  node.matching = true;
}

/** The reads part from the earlier ones: those made so far get a new stamp, the rest no longer count. */
function partReads(node: FormulaNode): void {
  node.matching = false;
  // What the last computation read past this point no longer counts.
  if (node.deps.length !== node.read) node.deps.length = node.read;
  node.stamp = node.pass;
  for (const dep of node.deps) dep.readers.set(node, node.pass);
}

/** Ends a node's computation: earlier reads it did not repeat no longer count. */
export function endReads(node: FormulaNode): void {
  if (!node.matching) return;
  if (node.deps.length !== node.read) partReads(node);
  node.matching = false;
}

/** The cell stopped being a formula: its reads no longer count. */
export function dropNode(node: FormulaNode): void {
  node.dead = true;
  node.deps = [];
  node.read = 0;
  node.volatile = false;
  node.sheet.nodes.delete(node.key);
}

const counts = (node: FormulaNode, stamp: number) => stamp === node.stamp && !node.dead;

/** Records a read of a cell; answers the read's dependency when it is the node's latest (null: the read was recorded already). */
export function readsCell(node: FormulaNode, sheet: GraphSheet, key: string): PointDependency | null {
  if (node.matching) {
    // The same read as the last computation's at this point: its entry stands.
    const before = node.deps[node.read];
    if (before !== undefined && before.point && before.key === key && before.sheet === sheet) {
      node.read++;
      return before;
    }
    partReads(node);
  }
  let map = sheet.readers.get(key);
  if (!map) {
    sheet.readers.set(key, (map = new Map()));
    const target = sheet.nodes.get(key);
    if (target) target.readers = map;
  }
  if (map.get(node) === node.stamp) return null;
  map.set(node, node.stamp);
  const dep: PointDependency = { sheet, key, readers: map, point: true, slot: undefined };
  node.deps.push(dep);
  return dep;
}

/** Ranges wider than this are listed under no column and checked on every edit. */
const WIDE = 64;

export function rangeReaders(sheet: GraphSheet, c0: number, c1: number, r0: number, r1: number): RangeReaders {
  const id = `${c0},${c1},${r0},${r1}`;
  let entry = sheet.ranges.get(id);
  if (!entry) {
    entry = { sheet, point: false, c0, c1, r0, r1, readers: new Map() };
    sheet.ranges.set(id, entry);
    if (c1 - c0 >= WIDE) addToColumn(sheet.wide, entry);
    else {
      for (let col = c0; col <= c1; col++) {
        let column = sheet.rangesByColumn.get(col);
        if (!column) sheet.rangesByColumn.set(col, (column = newColumnRanges()));
        addToColumn(column, entry);
      }
    }
  }
  return entry;
}

export function readsRange(node: FormulaNode, entry: RangeReaders): void {
  if (node.matching) {
    if (node.deps[node.read] === entry) {
      node.read++;
      return;
    }
    partReads(node);
  }
  if (entry.readers.get(node) === node.stamp) return;
  entry.readers.set(node, node.stamp);
  node.deps.push(entry);
}

export function adoptReads(node: FormulaNode, from: FormulaNode): void {
  for (const dep of from.deps) {
    if (dep.point) readsCell(node, dep.sheet, dep.key);
    else readsRange(node, dep);
  }
}

export function markVolatile(node: FormulaNode): void {
  node.volatile = true;
  node.sheet.volatiles.add(node);
}

/** The formula cells whose latest computation called a volatile function. */
export function volatileNodes(sheet: GraphSheet, visit: (node: FormulaNode) => void): void {
  for (const node of sheet.volatiles) if (node.volatile && !node.dead) visit(node);
}

/** Every formula cell that read the cell at (col, row) of the sheet, directly or through a range; col -1 for a key that names no cell. */
export function readersOf(sheet: GraphSheet, key: string, col: number, row: number, visit: (node: FormulaNode) => void): void {
  visitReaders(sheet, sheet.readers.get(key), col, row, visit);
}

/** `readersOf` for a formula cell, whose node holds its readers. */
export function readersOfNode(node: FormulaNode, visit: (node: FormulaNode) => void): void {
  visitReaders(node.sheet, node.readers, node.col, node.row, visit);
}

function visitReaders(
  sheet: GraphSheet,
  direct: Map<FormulaNode, number> | undefined,
  col: number,
  row: number,
  visit: (node: FormulaNode) => void,
): void {
  if (direct) for (const [node, stamp] of direct) if (counts(node, stamp)) visit(node);
  if (col < 0) return;
  if (sheet.rangesByColumn.size !== 0) {
    const column = sheet.rangesByColumn.get(col);
    if (column !== undefined) rangeReadersAt(column, col, row, visit);
  }
  if (sheet.ranges.size !== 0) rangeReadersAt(sheet.wide, col, row, visit);
}

function rangeReadersAt(column: ColumnRanges, col: number, row: number, visit: (node: FormulaNode) => void): void {
  rangeListAt(column.tall, col, row, visit);
  const block = column.blocks[row >> BLOCK_SHIFT];
  if (block !== undefined) rangeListAt(block, col, row, visit);
}

function rangeListAt(list: RangeReaders[], col: number, row: number, visit: (node: FormulaNode) => void): void {
  for (const entry of list) {
    if (entry.readers.size === 0 || row < entry.r0 || row > entry.r1 || col < entry.c0 || col > entry.c1) continue;
    for (const [node, stamp] of entry.readers) if (counts(node, stamp)) visit(node);
  }
}
