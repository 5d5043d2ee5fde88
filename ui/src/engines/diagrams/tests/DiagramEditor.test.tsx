// @vitest-environment jsdom
import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { createElement, useState, type ComponentProps } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";

import { DiagramEditor } from "../DiagramEditor";
import { NODE_LABEL_CHANGE } from "../renameEvent";
import { MAX_DIAGRAM_TEXT, TOO_LARGE_MESSAGE } from "../textLimit";
import { stubCanvasMeasuring } from "./canvasStubs";

// The real canvas draws; its props are kept so a test can drive the
// handlers a drag or a handle connection would call.
const canvas = vi.hoisted(() => ({ props: null as null | Record<string, any> }));
vi.mock("@xyflow/react", async (importOriginal) => {
  const actual = await importOriginal<typeof import("@xyflow/react")>();
  return {
    ...actual,
    ReactFlow: (props: ComponentProps<typeof actual.ReactFlow>) => {
      canvas.props = props;
      return createElement(actual.ReactFlow, props);
    },
  };
});

const mermaid = vi.hoisted(() => ({ configs: [] as Record<string, unknown>[], ids: [] as string[] }));
vi.mock("mermaid", () => ({
  default: {
    initialize: (config: Record<string, unknown>) => mermaid.configs.push(config),
    render: async (id: string, code: string) => {
      mermaid.ids.push(id);
      if (code.includes("oops")) throw new Error("Parse error on line 2: unexpected oops");
      return { svg: `<svg data-code="${code.length}"><script>window.__ran = 1</script><text>drawn</text></svg>` };
    },
  },
}));

beforeAll(stubCanvasMeasuring);
afterEach(() => {
  canvas.props = null;
  vi.useRealTimers();
});

/** A parent that keeps the text and hands every change back, as the pages do. */
function mount(initial: string) {
  const changes: string[] = [];
  let setText: (text: string) => void = () => {};
  function Parent() {
    const [text, set] = useState(initial);
    setText = set;
    return (
      <DiagramEditor
        code={text}
        onChange={(next) => {
          changes.push(next);
          set(next);
        }}
      />
    );
  }
  const view = render(<Parent />);
  return { changes, view, handBack: (text: string) => act(() => setText(text)) };
}

const canvasShown = () => screen.findByText((_t, el) => el?.classList.contains("react-flow") ?? false);
const nodesOnCanvas = () => (canvas.props!.nodes as { id: string; position: { x: number; y: number }; data: { label: string } }[]);
const drive = (handler: string, ...args: unknown[]) => act(() => canvas.props![handler](...args));
// Nodes stay hidden until measured, which jsdom never does: found by class.
const labelField = () => document.querySelector(".diagram-node-input") as HTMLInputElement;
const toolbarButtons = () => within(document.querySelector(".diagram-editor-toolbar") as HTMLElement).getAllByRole("button").map((b) => [b.textContent, b.title]);

describe("flowchart canvas", () => {
  it("shows the nodes laid out top to bottom and writes four lines when one is moved", async () => {
    const { changes } = mount("graph LR\nA[One] --> B{Two}");
    await canvasShown();
    expect(toolbarButtons()).toEqual([
      ["Add Node", "Add Node"],
      ["Auto Layout", "Auto Layout"],
      ["Code", "Toggle Code View"],
      ["Delete", "Delete Selected"],
    ]);
    expect((await screen.findByText("One")).closest(".diagram-node-shape")?.className).toBe("diagram-node-shape diagram-node-default");
    expect(screen.getByText("Two").closest(".diagram-node-shape")?.className).toContain("diagram-node-diamond");
    const [a, b] = nodesOnCanvas();
    expect(a.position.x).toBe(b.position.x);
    expect(b.position.y).toBeGreaterThan(a.position.y);

    // Moving writes nothing; the end of the drag does.
    drive("onNodesChange", [{ id: "A", type: "position", position: { x: 300, y: 40 }, dragging: true }]);
    drive("onNodesChange", [{ id: "A", type: "select", selected: true }]);
    expect(changes).toEqual([]);
    drive("onNodesChange", [{ id: "A", type: "position", position: { x: 310, y: 45 }, dragging: false }]);
    expect(changes).toEqual(["graph LR\n  A[One]\n  B{Two}\n  A --> B"]);
    // The text coming back is the editor's own: the canvas keeps the dragged place.
    expect(nodesOnCanvas()[0].position).toEqual({ x: 310, y: 45 });
  });

  it("reads a new handed-in text into the canvas without reporting it", async () => {
    const { changes, handBack } = mount("graph TD\nA --> B");
    await canvasShown();
    handBack("graph TD\nX[Ex] --> Y((Why))");
    expect(nodesOnCanvas().map((n) => n.data.label)).toEqual(["Ex", "Why"]);
    expect(await screen.findByText("Why")).toBeTruthy();
    expect(changes).toEqual([]);
  });

  it("writes a flowchart header back as graph, keeping the edge label, when a node is added", async () => {
    const { changes } = mount("flowchart TD\nA -->|yes| B");
    await canvasShown();
    vi.spyOn(Date, "now").mockReturnValue(36 ** 3);
    fireEvent.click(screen.getByRole("button", { name: "Add Node" }));
    vi.restoreAllMocks();
    expect(changes).toEqual(["graph TD\n  A[A]\n  B[B]\n  node_1000[New Node]\n  A -->|yes| B"]);
    expect(await screen.findByText("New Node")).toBeTruthy();
  });

  it("connecting A to B twice leaves one edge", async () => {
    const { changes } = mount("graph TD\nA\nB");
    await canvasShown();
    drive("onConnect", { source: "A", target: "B", sourceHandle: "bottom", targetHandle: "top" });
    drive("onConnect", { source: "A", target: "B", sourceHandle: "right", targetHandle: "left" });
    expect(changes).toEqual(["graph TD\n  A[A]\n  B[B]\n  A --> B"]);
  });

  it("Delete removes the selected node and its edges from the text", async () => {
    const { changes } = mount("graph TD\nA --> B --> C\nC --> A");
    await canvasShown();
    drive("onNodesChange", [{ id: "B", type: "select", selected: true }]);
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    expect(changes).toEqual(["graph TD\n  A[A]\n  C[C]\n  C --> A"]);
  });

  it("a removal through the canvas never leaves an edge to a removed node", async () => {
    const { changes } = mount("graph TD\nA --> B --> C");
    await canvasShown();
    drive("onNodesChange", [{ id: "B", type: "remove" }]);
    expect(changes).toEqual(["graph TD\n  A[A]\n  C[C]"]);
    drive("onEdgesChange", [{ id: canvas.props!.edges[0]?.id ?? "none", type: "remove" }]);
    expect(changes).toHaveLength(2);
  });

  it("keeps labelled links and the loop when a node is added to a labelled flowchart", async () => {
    const { changes } = mount("flowchart TD\n  A[Plan] --> B{Ready?}\n  B -- yes --> C[Write draft]\n  B -- no --> A");
    await canvasShown();
    expect(nodesOnCanvas().map((n) => n.data.label)).toEqual(["Plan", "Ready?", "Write draft"]);
    vi.spyOn(Date, "now").mockReturnValue(36 ** 3);
    fireEvent.click(screen.getByRole("button", { name: "Add Node" }));
    vi.restoreAllMocks();
    expect(changes).toEqual(["graph TD\n  A[Plan]\n  B{Ready?}\n  C[Write draft]\n  node_1000[New Node]\n  A --> B\n  B -->|yes| C\n  B -->|no| A"]);
  });
});

describe("a flowchart the canvas cannot keep whole", () => {
  const PARTIAL = "graph TD\nsubgraph one [Group]\nA --> B\nend\nclassDef warm fill:#f96";

  it("opens in the code view with a notice, never on the canvas, and writes nothing", async () => {
    const { changes } = mount(PARTIAL);
    expect((screen.getByRole("textbox", { name: "Mermaid code" }) as HTMLTextAreaElement).value).toBe(PARTIAL);
    expect(screen.getByRole("status").textContent).toContain("“subgraph one [Group]” and 2 more");
    expect(toolbarButtons()).toEqual([["Code", "Toggle Code View"]]);
    // Out of the code view it is drawn by Mermaid, with the notice kept.
    fireEvent.click(screen.getByRole("button", { name: "Code" }));
    expect(await screen.findByText("drawn")).toBeTruthy();
    expect(screen.getByRole("status")).toBeTruthy();
    expect(canvas.props).toBeNull();
    // A rename event meant for every editor changes nothing here.
    act(() => {
      window.dispatchEvent(new CustomEvent(NODE_LABEL_CHANGE, { detail: { id: "A", label: "Renamed" } }));
    });
    expect(changes).toEqual([]);
  });

  it("a text handed in with what the canvas cannot keep leaves the canvas for the code view", async () => {
    const { changes, handBack } = mount("graph TD\nA --> B");
    await canvasShown();
    handBack("graph TD\nA --> B\nstyle A fill:#f9f");
    expect((screen.getByRole("textbox", { name: "Mermaid code" }) as HTMLTextAreaElement).value).toContain("style A");
    expect(screen.queryByRole("button", { name: "Add Node" })).toBeNull();
    expect(changes).toEqual([]);
  });

  it("typing a style line in the code view turns the canvas off once the text is handed back", () => {
    vi.useFakeTimers();
    const { changes } = mount("graph TD\nA --> B");
    fireEvent.click(screen.getByRole("button", { name: "Code" }));
    fireEvent.change(screen.getByRole("textbox", { name: "Mermaid code" }), { target: { value: "graph TD\nA --> B\nstyle B fill:#ff0" } });
    act(() => vi.advanceTimersByTime(800));
    expect(changes).toEqual(["graph TD\nA --> B\nstyle B fill:#ff0"]);
    fireEvent.click(screen.getByRole("button", { name: "Code" }));
    expect(screen.queryByRole("button", { name: "Add Node" })).toBeNull();
    expect(screen.getByRole("status").textContent).toContain("style B fill:#ff0");
  });
});

describe("node label editing", () => {
  it("a double click opens the field; Enter commits once, Escape restores", async () => {
    const { changes } = mount("graph TD\nA[Start] --> B");
    await canvasShown();
    fireEvent.doubleClick(screen.getByText("Start"));
    const field = labelField();
    expect(field.value).toBe("Start");
    fireEvent.change(field, { target: { value: "f(x)" } });
    fireEvent.keyDown(field, { key: "Enter" });
    fireEvent.blur(field);
    expect(changes).toEqual(['graph TD\n  A["f(x)"]\n  B[B]\n  A --> B']);
    expect(document.querySelector(".diagram-node-input")).toBeNull();

    fireEvent.doubleClick(await screen.findByText("f(x)"));
    const again = labelField();
    fireEvent.change(again, { target: { value: "Dropped" } });
    fireEvent.keyDown(again, { key: "Escape" });
    expect(screen.getByText("f(x)")).toBeTruthy();
    expect(changes).toHaveLength(1);
  });

  it("leaving the field commits; an emptied label keeps the old one", async () => {
    const { changes } = mount("graph TD\nA[Start]");
    await canvasShown();
    fireEvent.doubleClick(screen.getByText("Start"));
    fireEvent.change(labelField(), { target: { value: "   " } });
    fireEvent.blur(labelField());
    expect(changes).toEqual([]);
    fireEvent.doubleClick(screen.getByText("Start"));
    fireEvent.change(labelField(), { target: { value: 'say "hi"' } });
    fireEvent.blur(labelField());
    expect(changes).toEqual(['graph TD\n  A["say #quot;hi#quot;"]']);
  });

  it.each([
    ["an event without a scope", { id: "A", label: "Begin" }, ["graph TD\n  A[Begin]"]],
    ["another editor's event", { id: "A", label: "Begin", editor: "someone-else" }, []],
    ["an unknown node", { id: "Z", label: "Zed" }, []],
    ["a malformed detail", { id: 7 }, []],
  ])("the rename event: %s", async (_case, detail, expected) => {
    const { changes } = mount("graph TD\nA[Start]");
    await canvasShown();
    act(() => {
      window.dispatchEvent(new CustomEvent(NODE_LABEL_CHANGE, { detail }));
    });
    expect(changes).toEqual(expected);
  });

  it("labels are text on the canvas, never markup", async () => {
    mount('graph TD\nA["<img src=x onerror=window.__ran=1>"]');
    await canvasShown();
    expect(screen.getByText("<img src=x onerror=window.__ran=1>")).toBeTruthy();
    expect(document.querySelector(".diagram-node-shape img")).toBeNull();
  });
});

describe("rendered view", () => {
  it.each([
    ["a bare flowchart line", "flowchart\nA --> B"],
    ["a sequence diagram", "sequenceDiagram\nA->>B: hi"],
  ])("shows %s rendered, with the Code button alone", async (_case, text) => {
    mermaid.configs.length = 0;
    mermaid.ids.length = 0;
    mount(text);
    expect(toolbarButtons()).toEqual([["Code", "Toggle Code View"]]);
    expect(await screen.findByText("drawn")).toBeTruthy();
    const box = document.querySelector(".diagram-mermaid-preview") as HTMLElement;
    expect(box.querySelector("svg")).toBeTruthy();
    expect(box.querySelector("script")).toBeNull();
    expect(canvas.props).toBeNull();
    expect(mermaid.configs.at(-1)).toMatchObject({ theme: "dark", startOnLoad: false, themeVariables: { primaryColor: "#6b7490", background: "#1e2a35", primaryTextColor: "#e8ecf4" } });
    expect(mermaid.ids.at(-1)).toMatch(/^mermaid-preview-[0-9a-z]+$/);
  });

  it("shows an empty body and the Code button for empty text", () => {
    mount("  \n ");
    expect(toolbarButtons()).toEqual([["Code", "Toggle Code View"]]);
    expect((document.querySelector(".diagram-editor-body") as HTMLElement).innerHTML).toBe("");
  });

  it("shows the error view with the renderer's message for a broken sequence diagram", async () => {
    mount("sequenceDiagram\nA->>B: hi\noops ->>");
    expect(await screen.findByText("This diagram can't be rendered.")).toBeTruthy();
    expect(screen.getByText("Parse error on line 2: unexpected oops").tagName).toBe("PRE");
    expect(screen.getByText("Fix the code in the Code view. Visual (drag) editing supports flowcharts only.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Code" }));
    expect((screen.getByRole("textbox", { name: "Mermaid code" }) as HTMLTextAreaElement).value).toContain("oops");
  });

  it("does not put an oversized flowchart on the canvas", () => {
    const { changes } = mount("graph TD\n" + "A --> B\n".repeat(MAX_DIAGRAM_TEXT / 8 + 1));
    expect(screen.getByText(TOO_LARGE_MESSAGE)).toBeTruthy();
    expect(toolbarButtons()).toEqual([["Code", "Toggle Code View"]]);
    expect(changes).toEqual([]);
  });
});

describe("code view", () => {
  const openCodeView = () => {
    fireEvent.click(screen.getByRole("button", { name: "Code" }));
    return screen.getByRole("textbox", { name: "Mermaid code" }) as HTMLTextAreaElement;
  };

  it("holds the text, and typing reports once after an 800 ms pause", () => {
    vi.useFakeTimers();
    const { changes } = mount("graph TD\nA --> B");
    const area = openCodeView();
    expect(area.value).toBe("graph TD\nA --> B");
    expect(area.getAttribute("spellcheck")).toBe("false");
    expect(screen.getByRole("button", { name: "Code" }).className).toContain("active");
    expect(screen.getByText("Mermaid syntax (flowchart, sequence, ER, gantt…)")).toBeTruthy();
    fireEvent.change(area, { target: { value: "graph TD\nA --> C" } });
    act(() => vi.advanceTimersByTime(500));
    fireEvent.change(area, { target: { value: "graph TD\nA --> D" } });
    act(() => vi.advanceTimersByTime(799));
    expect(changes).toEqual([]);
    act(() => vi.advanceTimersByTime(1));
    expect(changes).toEqual(["graph TD\nA --> D"]);
    act(() => vi.advanceTimersByTime(5000));
    expect(changes).toHaveLength(1);
  });

  it("Apply Changes reads the text at once and cancels the pending report", async () => {
    vi.useFakeTimers();
    const { changes } = mount("graph TD\nA --> B");
    const area = openCodeView();
    fireEvent.change(area, { target: { value: "graph LR\nP[Pea] --> Q" } });
    fireEvent.click(screen.getByRole("button", { name: "Apply Changes" }));
    act(() => vi.advanceTimersByTime(2000));
    expect(changes).toEqual(["graph LR\nP[Pea] --> Q"]);
    vi.useRealTimers();
    fireEvent.click(screen.getByRole("button", { name: "Code" }));
    await canvasShown();
    expect(nodesOnCanvas().map((n) => n.data.label)).toEqual(["Pea", "Q"]);
    // The direction came from the applied text.
    fireEvent.click(screen.getByRole("button", { name: "Auto Layout" }));
    expect(changes.at(-1)).toBe("graph LR\n  P[Pea]\n  Q[Q]\n  P --> Q");
  });

  it("keeps its text when closed and opened again", () => {
    const { changes } = mount("sequenceDiagram\nA->>B: hi");
    fireEvent.change(openCodeView(), { target: { value: "sequenceDiagram\nA->>C: yo" } });
    fireEvent.click(screen.getByRole("button", { name: "Code" }));
    // Closing hands the typing over at once; the parent gives it back.
    expect(changes).toEqual(["sequenceDiagram\nA->>C: yo"]);
    expect(openCodeView().value).toBe("sequenceDiagram\nA->>C: yo");
  });

  it("removing the editor within 800 ms of typing still delivers the text once", () => {
    vi.useFakeTimers();
    const { changes, view } = mount("graph TD\nA --> B");
    fireEvent.change(openCodeView(), { target: { value: "graph TD\nA --> Z" } });
    act(() => vi.advanceTimersByTime(300));
    view.unmount();
    act(() => vi.advanceTimersByTime(2000));
    expect(changes).toEqual(["graph TD\nA --> Z"]);
  });

  it("a new callback while typing is pending delivers the text to the callback the typing started for", () => {
    vi.useFakeTimers();
    const first = vi.fn();
    const second = vi.fn();
    const view = render(<DiagramEditor code={"graph TD\nA"} onChange={first} />);
    fireEvent.change(openCodeView(), { target: { value: "graph TD\nB" } });
    view.rerender(<DiagramEditor code={"graph TD\nA"} onChange={second} />);
    act(() => vi.advanceTimersByTime(2000));
    expect(first.mock.calls).toEqual([["graph TD\nB"]]);
    expect(second).not.toHaveBeenCalled();
  });
});
