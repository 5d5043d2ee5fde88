// The Insert panel's tiles by tab and section, read from the insert
// catalogue (an entry of a panel category is a tile of that tab), the
// block kinds' panel-only tiles (the shapes) and the panel's own actions,
// which ask the backend for a spreadsheet or a generated block.
import type { Insertion, TileCategory } from "../blocks/kind";
import { BLOCK_KINDS } from "../blocks/registry";
import { INSERT_CATALOGUE, type InsertKey } from "../toolbar/insertCatalogue";

export type InsertTab = TileCategory | "generate";

export const INSERT_TABS: [InsertTab, string][] = [
  ["media", "Media"],
  ["data", "Data"],
  ["structure", "Structure"],
  ["content", "Content"],
  ["generate", "Generate"],
];

// Each tab's sections in their order; a tile naming none stands in its tab's first.
const SECTIONS: Record<InsertTab, string[]> = {
  media: ["Image", "Shapes"],
  data: ["Charts & tables"],
  structure: ["Layout", "Columns"],
  content: ["Content blocks"],
  generate: ["Generate from text"],
};

export type PanelAction = "spreadsheet" | "chartFromText" | "flowchartFromText";

/** A tile: a catalogue entry's, a kind's panel-only one, or one of the panel's actions. */
export type Tile =
  | { catalogue: InsertKey; label: string; accent: boolean; build: () => Insertion }
  | { label: string; build: () => Insertion }
  | { action: PanelAction; label: string };

interface Placed {
  tab: InsertTab;
  section?: string;
  order: number;
  tile: Tile;
}

const ACTIONS: Placed[] = [
  { tab: "data", order: 197, tile: { action: "spreadsheet", label: "Spreadsheet" } },
  { tab: "generate", order: 10, tile: { action: "chartFromText", label: "Chart from text" } },
  { tab: "generate", order: 20, tile: { action: "flowchartFromText", label: "Flowchart from text" } },
];

const isTab = (category: string): category is TileCategory => category in SECTIONS;

function placedTiles(): Placed[] {
  const fromCatalogue = INSERT_CATALOGUE.flatMap(({ key, title, category, order, tile, build }): Placed[] =>
    isTab(category) && build
      ? [{ tab: category, section: tile.section, order: tile.order ?? order, tile: { catalogue: key, label: tile.label ?? title, accent: tile.accent ?? false, build: tile.build ?? build } }]
      : [],
  );
  const fromKinds = BLOCK_KINDS.flatMap((k): Placed[] =>
    (k.tiles ?? []).map(({ label, category, section, order, build }) => ({ tab: category, section, order, tile: { label, build } })),
  );
  return [...fromCatalogue, ...fromKinds, ...ACTIONS].sort((a, b) => a.order - b.order);
}

function sectionsOf(tab: InsertTab, placed: readonly Placed[]): [string, Tile[]][] {
  const named = SECTIONS[tab];
  const bySection = new Map<string, Tile[]>(named.map((s) => [s, []]));
  for (const p of placed) {
    if (p.tab !== tab) continue;
    const section = p.section ?? named[0];
    if (!bySection.has(section)) bySection.set(section, []);
    bySection.get(section)!.push(p.tile);
  }
  return [...bySection].filter(([, tiles]) => tiles.length > 0);
}

const PLACED = placedTiles();

/** The panel's tiles per tab and section, in their order. */
export const INSERT_SECTIONS = Object.fromEntries(INSERT_TABS.map(([tab]) => [tab, sectionsOf(tab, PLACED)])) as Record<InsertTab, [string, Tile[]][]>;
