// The node canvas, in its own chunk: the canvas library loads only when a
// flowchart is first shown. The editor owns the lists; the canvas applies
// its changes to them and says whether the change must reach the text.
import {
  applyEdgeChanges,
  applyNodeChanges,
  Background,
  BackgroundVariant,
  Controls,
  MarkerType,
  ReactFlow,
  ReactFlowProvider,
  type Connection,
  type EdgeChange,
  type NodeChange,
} from "@xyflow/react";
import "@xyflow/react/dist/style.css";

import { useMemo } from "react";

import { changesNeedWrite } from "./canvasEdits";
import { DiagramNodeView, EditorScope } from "./DiagramNodeView";
import { withEdgeHandles } from "./edgeHandles";
import { DIAGRAM_NODE_TYPE, edgeArrow, type DiagramEdge, type DiagramNode } from "./graph";

type Update<T> = (list: T[]) => T[];

export interface DiagramCanvasProps {
  nodes: DiagramNode[];
  edges: DiagramEdge[];
  scope: string;
  onNodes(update: Update<DiagramNode>, write: boolean): void;
  onEdges(update: Update<DiagramEdge>, write: boolean): void;
  onConnect(source: string, target: string): void;
}

const NODE_TYPES = { [DIAGRAM_NODE_TYPE]: DiagramNodeView };
const DELETE_KEYS = ["Backspace", "Delete"];
const PAN_BUTTONS = [1, 2];
const EDGE_DEFAULTS = { animated: false };
const NO_ATTRIBUTION = { hideAttribution: true };

// An arrowhead on the links that have one, so a loop reads apart from the
// link it runs beside; dotted and thick links look so too. Only drawn, never written.
const ARROWHEAD = { type: MarkerType.ArrowClosed, color: "var(--text-faint)", width: 16, height: 16 };

function edgeLook(edge: DiagramEdge): DiagramEdge {
  const arrow = edgeArrow(edge);
  const look = arrow.includes(".") ? "diagram-edge--dotted" : arrow.startsWith("=") ? "diagram-edge--thick" : undefined;
  return { ...edge, className: look, markerEnd: arrow.endsWith(">") ? ARROWHEAD : undefined };
}

export default function DiagramCanvas({ nodes, edges, scope, onNodes, onEdges, onConnect }: DiagramCanvasProps) {
  const nodesChanged = (changes: NodeChange<DiagramNode>[]) => onNodes((list) => applyNodeChanges(changes, list), changesNeedWrite(changes));
  const edgesChanged = (changes: EdgeChange<DiagramEdge>[]) => onEdges((list) => applyEdgeChanges(changes, list), changesNeedWrite(changes));
  const drawn = useMemo(() => withEdgeHandles(edges.map(edgeLook), nodes), [edges, nodes]);
  const connected = ({ source, target }: Connection) => {
    if (source && target) onConnect(source, target);
  };

  return (
    <EditorScope.Provider value={scope}>
      <ReactFlowProvider>
        <ReactFlow<DiagramNode, DiagramEdge>
          nodes={nodes}
          edges={drawn}
          nodeTypes={NODE_TYPES}
          onNodesChange={nodesChanged}
          onEdgesChange={edgesChanged}
          onConnect={connected}
          fitView
          deleteKeyCode={DELETE_KEYS}
          selectionOnDrag
          panOnDrag={PAN_BUTTONS}
          panOnScroll
          colorMode="dark"
          defaultEdgeOptions={EDGE_DEFAULTS}
          proOptions={NO_ATTRIBUTION}
        >
          {/* The dots' colour follows the theme (the wrapper's stylesheet). */}
          <Background variant={BackgroundVariant.Dots} gap={20} size={1} />
          <Controls className="diagram-controls" />
        </ReactFlow>
      </ReactFlowProvider>
    </EditorScope.Provider>
  );
}
