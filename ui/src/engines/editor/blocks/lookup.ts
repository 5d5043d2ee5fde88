// The block kinds looked up: by a stored node's type, their node classes
// by type, and their export forms by stage.
import type { BlockNodeClass } from "../nodes/BlockNode";
import type { BlockKind, ExportForm } from "./kind";
import { BLOCK_KINDS, type BlockType } from "./registry";

const BY_TYPE = new Map<string, BlockKind>(BLOCK_KINDS.map((k) => [k.type, k]));

/** The kind of a stored node's type, if it is a block kind's. */
export function blockKindOf(type: unknown): BlockKind | undefined {
  return typeof type === "string" ? BY_TYPE.get(type) : undefined;
}

export const BLOCK_NODE_CLASSES = Object.fromEntries(BLOCK_KINDS.map((k) => [k.type, k.node])) as Record<BlockType, BlockNodeClass>;

/** The kinds' export forms of one stage, in the registry's order. */
export function exportFormsAt(stage: ExportForm["stage"]): ExportForm[] {
  return BLOCK_KINDS.flatMap((k) => (k.exportForms ?? []).filter((f) => f.stage === stage));
}
