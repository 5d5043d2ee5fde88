import { describe, expect, it } from "vitest";

import { addNewNode, changesNeedWrite, connectNodes, deleteSelected, newNodeId, renameNode } from "../canvasEdits";
import { diagramNode, type DiagramEdge, type DiagramNode } from "../graph";
import { layoutDiagram } from "../layout";
import { parseFlowchart } from "../parseFlowchart";
import { writeFlowchart } from "../writeFlowchart";

const laidOut = (text: string) => {
  const { nodes, edges } = parseFlowchart(text);
  return Object.fromEntries(layoutDiagram(nodes, edges).map((n) => [n.id, n.position]));
};

describe("layout", () => {
  it.each(["graph TD", "graph LR", "graph BT", "graph RL"])("lays %s out top to bottom, 80 apart between ranks", (header) => {
    const at = laidOut(`${header}\nA --> B --> C`);
    expect(at.A.x).toBe(at.B.x);
    // Node height 50 plus the rank gap of 80.
    expect(at.B.y - at.A.y).toBe(130);
    expect(at.C.y - at.B.y).toBe(130);
  });

  it("places nodes of one rank side by side, 60 apart, from their top-left corners", () => {
    const at = laidOut("graph TD\nA --> B\nA --> C");
    expect(at.B.y).toBe(at.C.y);
    // Node width 160 plus the node gap of 60.
    expect(Math.abs(at.C.x - at.B.x)).toBe(220);
    expect(Math.min(at.A.x, at.A.y)).toBeGreaterThanOrEqual(0);
  });

  it("never puts positions into the text, and lays out the same text the same way", () => {
    const { nodes, edges } = parseFlowchart("graph LR\nA[One] --> B{Two}");
    const moved = layoutDiagram(nodes, edges).map((n, i) => ({ ...n, position: { x: 999 + i, y: -5 } }));
    const text = writeFlowchart(moved, edges, "LR");
    expect(text).toBe(writeFlowchart(nodes, edges, "LR"));
    expect(text).not.toMatch(/999|-5/);
    expect(laidOut(text)).toEqual(laidOut("graph LR\nA[One] --> B{Two}"));
  });

  it("ignores an edge to a missing node and keeps self-loops", () => {
    const nodes = [diagramNode("A", "A", "default")];
    const out = layoutDiagram(nodes, [
      { id: "1", source: "A", target: "Z" },
      { id: "2", source: "A", target: "A" },
    ]);
    expect(out.map((n) => n.id)).toEqual(["A"]);
    expect(nodes[0].position).toEqual({ x: 0, y: 0 });
  });
});

describe("canvas edits", () => {
  const nodes = (): DiagramNode[] => [diagramNode("A", "A", "default"), diagramNode("B", "B", "default"), diagramNode("C", "C", "default")];
  const edges = (): DiagramEdge[] => [
    { id: "ab", source: "A", target: "B" },
    { id: "bc", source: "B", target: "C" },
    { id: "ca", source: "C", target: "A" },
  ];

  it("adds a default New Node 100 to 300 from the origin, with an id from the time in base 36", () => {
    const added = addNewNode(nodes(), 1_700_000_000_000, () => 0.5).at(-1)!;
    expect(added).toMatchObject({ id: `node_${(1_700_000_000_000).toString(36)}`, type: "diagramNode", position: { x: 200, y: 200 }, data: { label: "New Node", shape: "default" } });
    expect(addNewNode([], 5, () => 0.999).at(-1)!.position.x).toBeLessThan(300);
  });

  it("gives two nodes added in one millisecond different ids", () => {
    const once = addNewNode([], 1000);
    const twice = addNewNode(once, 1000);
    expect(new Set(twice.map((n) => n.id)).size).toBe(2);
    expect(newNodeId(1000, twice)).toBe(`node_${(1002).toString(36)}`);
  });

  it("connects a pair once", () => {
    const once = connectNodes(edges(), "A", "C", 42);
    expect(once.at(-1)).toEqual({ id: "e-A-C-42", source: "A", target: "C" });
    expect(connectNodes(once, "A", "C", 43)).toBe(once);
    // The other way round is another edge.
    expect(connectNodes(once, "C", "B", 44)).toHaveLength(5);
  });

  it("deletes the selected nodes, the selected edges and every edge touching a removed node", () => {
    const chosen = nodes().map((n) => (n.id === "B" ? { ...n, selected: true } : n));
    const lines = edges().map((e) => (e.id === "ca" ? { ...e, selected: true } : e));
    const kept = deleteSelected(chosen, lines);
    expect(kept.nodes.map((n) => n.id)).toEqual(["A", "C"]);
    expect(kept.edges).toEqual([]);
  });

  it("renames a known node and reports nothing to do otherwise", () => {
    expect(renameNode(nodes(), "B", "Bee")!.map((n) => n.data.label)).toEqual(["A", "Bee", "C"]);
    expect(renameNode(nodes(), "Z", "Zed")).toBeNull();
    expect(renameNode(nodes(), "B", "B")).toBeNull();
  });

  it.each([
    [[{ type: "position", dragging: true }], false],
    [[{ type: "position", dragging: false }], true],
    [[{ type: "select" }, { type: "dimensions" }], false],
    [[{ type: "select" }, { type: "remove" }], true],
  ])("changes %j write the text: %s", (changes, write) => {
    expect(changesNeedWrite(changes)).toBe(write);
  });
});
