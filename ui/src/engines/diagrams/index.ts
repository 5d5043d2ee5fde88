export { DiagramEditor, type DiagramEditorProps } from "./DiagramEditor";
export { MermaidPreview } from "./MermaidPreview";
export { flowchartDirection, isFlowchart } from "./flowchartHeader";
export { parseFlowchart } from "./parseFlowchart";
export { quoteMermaidLabel, writeFlowchart } from "./writeFlowchart";
export { layoutDiagram } from "./layout";
export { NODE_LABEL_CHANGE, type NodeLabelChange } from "./renameEvent";
export type { DiagramEdge, DiagramNode, DiagramNodeData, FlowDirection, NodeShape } from "./graph";
