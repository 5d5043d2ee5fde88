import { describe, expect, it } from "vitest";

import { withEdgeHandles } from "../edgeHandles";
import { diagramNode, type DiagramEdge } from "../graph";

const nodes = [diagramNode("A", "Plan", "default", { x: 0, y: 0 }), diagramNode("B", "Ready?", "diamond", { x: 0, y: 130 }), diagramNode("C", "Write", "default", { x: 0, y: 260 })];
const edge = (source: string, target: string): DiagramEdge => ({ id: `${source}-${target}`, source, target });

describe("the sides a link is drawn between", () => {
  it.each([
    ["a link down to the next step", "A", "B", "bottom", "top"],
    ["a link two steps down", "A", "C", "bottom", "top"],
    ["a loop back up to an earlier step", "B", "A", "right", "right-in"],
    ["a loop on one node", "B", "B", "right", "right-in"],
    ["a link to a node that is gone", "A", "Z", "bottom", "top"],
  ])("%s", (_case, source, target, sourceHandle, targetHandle) => {
    const [drawn] = withEdgeHandles([edge(source, target)], nodes);
    expect(drawn).toMatchObject({ source, target, sourceHandle, targetHandle });
  });

  it("follows the nodes as they are moved, and keeps what else the link carries", () => {
    const link = { ...edge("A", "B"), label: "yes", data: { arrow: "-.->" } };
    const moved = nodes.map((n) => (n.id === "A" ? { ...n, position: { x: 0, y: 400 } } : n));
    expect(withEdgeHandles([link], moved)[0]).toMatchObject({ label: "yes", data: { arrow: "-.->" }, sourceHandle: "right", targetHandle: "right-in" });
  });
});
