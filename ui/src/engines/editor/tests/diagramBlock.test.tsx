// @vitest-environment jsdom
import { act, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { $getRoot, type LexicalEditor } from "lexical";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { stubCanvasMeasuring } from "../../diagrams/tests/canvasStubs";
import { createDiagramNode } from "../blocks/diagram/diagramNode";
import { updatePayload } from "../blocks/usePayload";
import { $isBlockNode } from "../nodes/BlockNode";
import { mountDoc, storedBlock, storedFormOf, type StoredChild } from "./fixtures/blockDoc";

// Mermaid answers a picture naming the code it drew; code with "oops" is a
// syntax error, and code with "slow" waits until the test lets it finish.
const mermaid = vi.hoisted(() => ({ configs: [] as Record<string, unknown>[], ids: [] as string[], gates: [] as (() => void)[] }));
vi.mock("mermaid", () => ({
  default: {
    initialize: (config: Record<string, unknown>) => mermaid.configs.push(config),
    render: async (id: string, code: string) => {
      mermaid.ids.push(id);
      if (code.includes("slow")) await new Promise<void>((open) => mermaid.gates.push(open));
      if (code.includes("oops")) throw new Error("Parse error on line 2: unexpected oops");
      return { svg: `<svg data-drawn="${code.replace(/\W+/g, "-")}"><script>window.__ran = 1</script><text>drawn</text></svg>` };
    },
  },
}));

beforeAll(stubCanvasMeasuring);
beforeEach(() => {
  mermaid.configs.length = 0;
  mermaid.ids.length = 0;
  mermaid.gates.length = 0;
});

const diagramOf = (children: StoredChild[]) => children.find((c) => c.type === "diagram-block")?.payload;
const picture = () => document.querySelector(".diagram-block__picture") as HTMLElement;
const drawnCode = () => picture().querySelector("svg")?.getAttribute("data-drawn") ?? null;
const drawer = () => document.body.querySelector(".docs-edit-drawer") as HTMLElement | null;
const editorOf = () => (document.querySelector(".lumrae-editor-content") as unknown as { __lexicalEditor: LexicalEditor }).__lexicalEditor;
function findDiagramKey(): string {
  const page = $getRoot().getFirstChild() as unknown as { getChildren(): { getKey(): string; getType(): string }[] };
  return page.getChildren().find((n) => $isBlockNode(n as never) && n.getType() === "diagram-block")!.getKey();
}

describe("creating a flowchart block", () => {
  it.each([
    ["without a payload, empty code", null, { code: "" }],
    ["with generated code, that code", { code: "graph TD\n  A-->B" }, { code: "graph TD\n  A-->B" }],
  ])("%s", (_case, payload, stored) => {
    expect(storedFormOf(() => createDiagramNode(payload))).toEqual({ type: "diagram-block", version: 1, payload: stored });
  });
});

describe("drawing a flowchart block", () => {
  it.each([
    ["no payload fields", {}],
    ["empty code", { code: "" }],
    ["blank code", { code: "  \n " }],
  ])("with %s shows the empty text and never loads Mermaid", async (_case, payload) => {
    mountDoc(storedBlock("diagram-block", payload));
    expect(screen.getByText("Empty flowchart — click Edit to draw it")).toBeTruthy();
    expect(screen.getByText("Flowchart")).toBeTruthy();
    await act(async () => {});
    expect(mermaid.ids).toEqual([]);
  });

  it("draws the stored code with the block's look under a fresh mermaid- id, sanitised", async () => {
    mountDoc(storedBlock("diagram-block", { code: "graph TD\n  A-->B" }));
    await waitFor(() => expect(drawnCode()).toBe("graph-TD-A-B"));
    expect(picture().querySelector("script")).toBeNull();
    expect(mermaid.ids[0]).toMatch(/^mermaid-[0-9a-z]+$/);
    expect(mermaid.configs[0]).toMatchObject({
      startOnLoad: false,
      theme: "dark",
      themeVariables: { primaryColor: "#C98A00", background: "#26241f", primaryTextColor: "#f4efe8" },
    });
    expect(screen.queryByText(/Empty flowchart/)).toBeNull();
  });

  it("shows the error box for a syntax error, keeps the code, and draws again once the code is fixed", async () => {
    const { last } = mountDoc(storedBlock("diagram-block", { code: "graph TD\n  oops -->", layout: "full-width" }));
    const error = await screen.findByRole("alert");
    expect(error.textContent).toBe("Diagram error: Parse error on line 2: unexpected oops");
    expect(picture().hidden).toBe(true);

    fireEvent.click(screen.getByRole("button", { name: "Edit" }));
    // A flowchart the canvas cannot read whole opens in the code view.
    fireEvent.change(within(drawer()!).getByLabelText("Mermaid code"), { target: { value: "graph TD\n  A --> B" } });
    fireEvent.click(within(drawer()!).getByRole("button", { name: "Apply Changes" }));
    await waitFor(() => expect(diagramOf(last())).toEqual({ code: "graph TD\n  A --> B", layout: "full-width" }));
    await waitFor(() => expect(drawnCode()).toBe("graph-TD-A-B"));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("drops a drawing that finishes after a newer change", async () => {
    mountDoc(storedBlock("diagram-block", { code: "graph TD\n  slow-->X" }));
    await waitFor(() => expect(mermaid.gates).toHaveLength(1));
    const shown: (string | null)[] = [];
    const watch = new MutationObserver(() => shown.push(drawnCode()));
    watch.observe(picture(), { childList: true, subtree: true });
    // The newer text waits too, so the older drawing finishes first on its own.
    updatePayload(editorOf(), editorOf().getEditorState().read(findDiagramKey), { code: "graph TD\n  slowC-->D" });
    await act(async () => {
      mermaid.gates[0]();
    });
    await waitFor(() => expect(mermaid.gates).toHaveLength(2));
    expect(drawnCode()).toBeNull();
    await act(async () => {
      mermaid.gates[1]();
    });
    await waitFor(() => expect(drawnCode()).toBe("graph-TD-slowC-D"));
    await act(async () => {});
    watch.disconnect();
    expect(drawnCode()).toBe("graph-TD-slowC-D");
    expect(shown.filter((s) => s !== null)).toEqual(["graph-TD-slowC-D"]);
  });
});

describe("editing a flowchart block in its drawer", () => {
  it("opens a drawer headed Edit flowchart on the page body; Done and × close it", () => {
    mountDoc(storedBlock("diagram-block", { code: "" }));
    fireEvent.click(screen.getByRole("button", { name: "Edit" }));
    expect(drawer()?.parentElement).toBe(document.body);
    expect(within(drawer()!).getByRole("heading", { name: "Edit flowchart" })).toBeTruthy();
    expect(document.querySelector(".diagram-block--editing")).not.toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    expect(drawer()).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Edit" }));
    fireEvent.click(within(drawer()!).getByRole("button", { name: "Close" }));
    expect(drawer()).toBeNull();
    expect(screen.getByRole("button", { name: "Edit" })).toBeTruthy();
  });

  it("writes each change from the editor at once, in one update, the placement kept", async () => {
    const placed = { code: "graph LR\n  A-->B", layout: "free", width: 500, freePosition: { x: 10, y: 20 }, border: null, zIndex: 9 };
    const { last, states } = mountDoc(storedBlock("diagram-block", placed));
    fireEvent.click(screen.getByRole("button", { name: "Edit" }));
    fireEvent.click(within(drawer()!).getByRole("button", { name: "Code" }));
    const before = states.length;
    fireEvent.change(within(drawer()!).getByLabelText("Mermaid code"), { target: { value: "graph LR\n  A-->C" } });
    fireEvent.click(within(drawer()!).getByRole("button", { name: "Apply Changes" }));
    await waitFor(() => expect(diagramOf(last())).toEqual({ ...placed, code: "graph LR\n  A-->C" }));
    expect(states.length).toBe(before + 1);
    // Closing keeps what was written.
    fireEvent.click(screen.getByRole("button", { name: "Done" }));
    expect(diagramOf(last())?.code).toBe("graph LR\n  A-->C");
  });
});
