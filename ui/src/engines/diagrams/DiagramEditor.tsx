// Edits one Mermaid diagram held as text. A flowchart shows a node canvas
// that follows the text both ways; any other diagram shows its rendering; the
// code view shows the raw text. The editor stores nothing: every change goes
// out as the whole new text. A flowchart the reader cannot take in whole is
// never put on the canvas, so the canvas never writes it over with less.
import { lazy, Suspense, useEffect, useId, useMemo, useRef, useState } from "react";

import { addNewNode, connectNodes, deleteSelected, renameNode, withBothEnds } from "./canvasEdits";
import { CodeView } from "./CodeView";
import { flowchartDirection, isFlowchart } from "./flowchartHeader";
import type { DiagramEdge, DiagramNode, FlowDirection } from "./graph";
import { layoutDiagram } from "./layout";
import { MermaidPreview } from "./MermaidPreview";
import { parseFlowchart } from "./parseFlowchart";
import { partialReadNotice, unreadStatements } from "./partialRead";
import { labelChangeFor, NODE_LABEL_CHANGE } from "./renameEvent";
import { diagramTooLarge, TOO_LARGE_MESSAGE } from "./textLimit";
import { writeFlowchart } from "./writeFlowchart";
import "./diagramEditor.css";

const DiagramCanvas = lazy(() => import("./DiagramCanvas"));

export const CODE_VIEW_DEBOUNCE_MS = 800;

export interface DiagramEditorProps {
  code: string;
  onChange(code: string): void;
}

interface ReadText {
  direction: FlowDirection;
  nodes: DiagramNode[];
  edges: DiagramEdge[];
}

function readText(text: string): ReadText {
  const { nodes, edges } = parseFlowchart(text);
  return { direction: flowchartDirection(text), nodes: layoutDiagram(nodes, edges), edges };
}

interface PendingTyping {
  timer: ReturnType<typeof setTimeout>;
  deliver(code: string): void;
  text: string;
}

export function DiagramEditor({ code, onChange }: DiagramEditorProps) {
  const [first] = useState(() => readText(code));
  const [direction, setDirection] = useState(first.direction);
  const [nodes, setNodes] = useState(first.nodes);
  const [edges, setEdges] = useState(first.edges);
  // A text the canvas cannot keep whole opens where it can be edited: the code view.
  const [codeView, setCodeView] = useState(() => unreadStatements(code).length > 0);
  const [codeText, setCodeText] = useState(code);
  // Each request makes the effect below write the lists of that render, so
  // a write always sees every change made with it.
  const [writeRequests, setWriteRequests] = useState(0);
  const lastText = useRef<string | null>(code);
  const pending = useRef<PendingTyping | null>(null);
  const onChangeNow = useRef(onChange);
  onChangeNow.current = onChange;
  const current = useRef({ nodes, edges });
  current.current = { nodes, edges };
  // Whether the canvas may write the text: false while the text shown holds what it cannot keep.
  const canvasMayWrite = useRef(false);
  const scope = useId();

  const requestWrite = () => setWriteRequests((n) => n + 1);

  const show = (text: string) => {
    const read = readText(text);
    setDirection(read.direction);
    setNodes(read.nodes);
    setEdges(read.edges);
  };

  // A handed-in text equal to the last one is this editor's own change coming back.
  useEffect(() => {
    if (code === lastText.current) return;
    show(code);
    setCodeText(code);
    lastText.current = code;
    if (unreadStatements(code).length > 0) setCodeView(true);
  }, [code]);

  useEffect(() => {
    if (writeRequests === 0 || !canvasMayWrite.current) return;
    const kept = withBothEnds(edges, nodes);
    if (kept.length !== edges.length) setEdges(kept);
    const text = writeFlowchart(nodes, kept, direction);
    lastText.current = text;
    setCodeText(text);
    onChangeNow.current(text);
  }, [writeRequests]);

  const deliverTyping = () => {
    const typing = pending.current;
    if (!typing) return;
    pending.current = null;
    clearTimeout(typing.timer);
    typing.deliver(typing.text);
  };

  // Closing, or a new callback, still delivers what was typed, to the
  // callback the typing started for.
  useEffect(() => deliverTyping, [onChange]);

  useEffect(() => {
    const onRename = (event: Event) => {
      const change = canvasMayWrite.current ? labelChangeFor(event, scope) : null;
      const renamed = change && renameNode(current.current.nodes, change.id, change.label);
      if (!renamed) return;
      setNodes(renamed);
      requestWrite();
    };
    window.addEventListener(NODE_LABEL_CHANGE, onRename);
    return () => window.removeEventListener(NODE_LABEL_CHANGE, onRename);
  }, [scope]);

  const type = (text: string) => {
    setCodeText(text);
    if (pending.current) clearTimeout(pending.current.timer);
    const deliver = onChangeNow.current;
    const typing: PendingTyping = {
      text,
      deliver,
      timer: setTimeout(() => {
        pending.current = null;
        deliver(text);
      }, CODE_VIEW_DEBOUNCE_MS),
    };
    pending.current = typing;
  };

  const apply = () => {
    show(codeText);
    lastText.current = codeText;
    if (pending.current) clearTimeout(pending.current.timer);
    pending.current = null;
    onChangeNow.current(codeText);
  };

  const toggleCodeView = () => {
    // Leaving the code view hands the typed text over at once, so the canvas
    // never shows (and writes over) the text from before the typing.
    if (codeView) deliverTyping();
    setCodeView(!codeView);
  };

  const addNode = () => {
    setNodes(addNewNode(current.current.nodes, Date.now()));
    requestWrite();
  };

  const autoLayout = () => {
    setNodes(layoutDiagram(current.current.nodes, current.current.edges));
    requestWrite();
  };

  const deleteChosen = () => {
    const kept = deleteSelected(current.current.nodes, current.current.edges);
    setNodes(kept.nodes);
    setEdges(kept.edges);
    requestWrite();
  };

  const connect = (source: string, target: string) => {
    const next = connectNodes(current.current.edges, source, target, Date.now());
    if (next === current.current.edges) return;
    setEdges(next);
    requestWrite();
  };

  const changeNodes = (update: (list: DiagramNode[]) => DiagramNode[], write: boolean) => {
    setNodes(update);
    if (write) requestWrite();
  };

  const changeEdges = (update: (list: DiagramEdge[]) => DiagramEdge[], write: boolean) => {
    setEdges(update);
    if (write) requestWrite();
  };

  const shownText = codeView ? codeText : code;
  const tooLarge = isFlowchart(shownText) && diagramTooLarge(shownText);
  const unread = useMemo(() => unreadStatements(shownText), [shownText]);
  const canvasText = isFlowchart(shownText) && !tooLarge && unread.length === 0;
  canvasMayWrite.current = canvasText && !codeView;
  const notice = unread.length > 0 && (
    <p className="diagram-partial-notice" role="status">
      {partialReadNotice(unread)}
    </p>
  );

  let body;
  if (codeView)
    body = (
      <>
        {notice}
        <CodeView text={codeText} onType={type} onApply={apply} />
      </>
    );
  else if (unread.length > 0)
    body = (
      <>
        {notice}
        <MermaidPreview code={codeText} />
      </>
    );
  else if (tooLarge) body = <div className="diagram-too-large">{TOO_LARGE_MESSAGE}</div>;
  else if (canvasText)
    body = (
      <div className="diagram-canvas-wrapper">
        <Suspense fallback={null}>
          <DiagramCanvas nodes={nodes} edges={edges} scope={scope} onNodes={changeNodes} onEdges={changeEdges} onConnect={connect} />
        </Suspense>
      </div>
    );
  else body = <MermaidPreview code={codeText} />;

  return (
    <div className="diagram-editor-container">
      <div className="diagram-editor-toolbar" role="toolbar" aria-label="Diagram tools">
        {canvasText && (
          <>
            <button type="button" className="diagram-toolbar-btn" title="Add Node" onClick={addNode}>
              Add Node
            </button>
            <button type="button" className="diagram-toolbar-btn" title="Auto Layout" onClick={autoLayout}>
              Auto Layout
            </button>
          </>
        )}
        <button type="button" className={`diagram-toolbar-btn${codeView ? " active" : ""}`} title="Toggle Code View" aria-pressed={codeView} onClick={toggleCodeView}>
          Code
        </button>
        {canvasText && (
          <button type="button" className="diagram-toolbar-btn danger" title="Delete Selected" onClick={deleteChosen}>
            Delete
          </button>
        )}
      </div>
      <div className="diagram-editor-body">{body}</div>
    </div>
  );
}
