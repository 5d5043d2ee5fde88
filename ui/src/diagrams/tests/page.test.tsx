// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation, useNavigate } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ChatProvider } from "../../services/chat/ChatProvider";
import { ToastArea, ToastProvider } from "../../components/toast";
import DiagramsPage from "../DiagramsPage";
import { ActiveProjectProvider } from "../../services/activeProject";
import { runFlushHandlers } from "../../services/flush";
import { ShellChatProvider, useShellChat, type ShellChatValue } from "../../services/shellChat";
import { testBridge, type FakeBridge } from "../../test/fakeBridge";
import { chartContent, diagramContent, SAMPLE_DIAGRAM_CODE } from "../content";

// The diagram editor has its own tests; here it is a text field that hands
// each change to the page, as the real one does.
vi.mock("../../engines/diagrams", () => ({
  DiagramEditor: ({ code, onChange }: { code: string; onChange(c: string): void }) => (
    <textarea aria-label="Mermaid code" value={code} onChange={(e) => onChange(e.target.value)} />
  ),
}));
// The charting library draws in the browser journey; here a stub stands in.
vi.mock("../../engines/charts/ChartDrawing", () => import("../../engines/charts/tests/chartDrawingStub"));

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

interface Doc {
  id: string;
  title: string;
  doc_type: string;
  status?: string;
  updated_at?: string;
  content?: string;
}

let shell: ShellChatValue;
let go: (path: string) => void;
function Probe() {
  shell = useShellChat();
  go = useNavigate();
  const { pathname } = useLocation();
  return <output data-testid="where">{pathname}</output>;
}

function setup(route: string, docs: Doc[], opts: { getDocument?: (id: string) => unknown } = {}): FakeBridge {
  const bridge = testBridge();
  const store = new Map(docs.map((d) => [d.id, { ...d }]));
  bridge.on("get_projects", () => []);
  bridge.on("get_documents", () => [...store.values()].map(({ content: _c, ...summary }) => summary));
  bridge.on("get_document", (a) => (opts.getDocument ? opts.getDocument(a.id as string) : (store.get(a.id as string) ?? null)));
  bridge.on("create_document", (a) => {
    const d = { id: `new${store.size}`, title: a.title as string, doc_type: a.docType as string, content: a.content as string };
    store.set(d.id, d);
    return d;
  });
  bridge.on("update_document", (a) => {
    const d = store.get(a.id as string)!;
    if (a.title !== undefined) d.title = a.title as string;
    if (a.content !== undefined) d.content = a.content as string;
    if (a.status !== undefined) d.status = a.status as string;
    return d;
  });
  bridge.on("delete_document", (a) => void store.delete(a.id as string));
  render(
    <MemoryRouter initialEntries={[route]}>
      <ToastProvider>
        <ActiveProjectProvider>
          <ChatProvider>
            <ShellChatProvider>
              <Routes>
                <Route path="/diagrams" element={<DiagramsPage />} />
                <Route path="/diagrams/:id" element={<DiagramsPage />} />
              </Routes>
              <Probe />
              <ToastArea />
            </ShellChatProvider>
          </ChatProvider>
        </ActiveProjectProvider>
      </ToastProvider>
    </MemoryRouter>,
  );
  return bridge;
}

const flow = (over: Partial<Doc> = {}): Doc => ({ id: "d1", title: "Flow", doc_type: "diagram", content: diagramContent("Flow", "graph TD\n  A --> B\n"), ...over });
const where = () => screen.getByTestId("where").textContent;
// The page's save timers on a clock the test runs. The testing library
// waits on the real clock, so the real one is back before any waiting.
const testClock = () => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
const run = (ms: number) => act(() => void vi.advanceTimersByTime(ms));
const realClock = () => vi.useRealTimers();
const settle = () => act(() => Promise.resolve());
const codeField = () => screen.findByLabelText("Mermaid code");
const indicator = () => screen.getByText(/^(Saving\.\.\.|Saved|Not saved|—)/);

describe("the list", () => {
  it("shows diagrams and charts only, searches them and switches to rows", async () => {
    setup("/diagrams", [flow(), { id: "c1", title: "Sales", doc_type: "chart", status: "complete", updated_at: "2026-03-07T12:00:00Z" }, { id: "x", title: "Report", doc_type: "document", content: chartContent("Report", { type: "bar", data: [] }) }]);
    expect(screen.getByText("Loading...")).toBeTruthy();
    const card = (await screen.findByText("Sales")).closest(".docs-card") as HTMLElement;
    expect(within(card).getByText("chart")).toBeTruthy();
    expect(within(card).getByText("Complete")).toBeTruthy();
    expect(within(card).getByText("Mar 7, 2026")).toBeTruthy();
    expect(screen.queryByText("Report")).toBeNull();
    fireEvent.change(screen.getByPlaceholderText("Search diagrams..."), { target: { value: "zzz" } });
    expect(screen.getByText("No matches")).toBeTruthy();
    expect(screen.getByText("Try a different search term")).toBeTruthy();
    fireEvent.change(screen.getByPlaceholderText("Search diagrams..."), { target: { value: "FLO" } });
    fireEvent.click(screen.getByTitle("List view"));
    expect(screen.getByText("Flow").closest(".docs-list-item")).not.toBeNull();
    expect(screen.queryByText("Sales")).toBeNull();
  });

  it("with no documents says how to start", async () => {
    setup("/diagrams", []);
    expect(await screen.findByText("No diagrams or charts yet")).toBeTruthy();
    expect(screen.getByText('Click "+ New Diagram" or "+ New Chart" to get started')).toBeTruthy();
  });

  it.each([
    ["+ New Diagram", "Untitled Diagram", "diagram", diagramContent("Untitled Diagram", SAMPLE_DIAGRAM_CODE)],
    [
      "+ New Chart",
      "Untitled Chart",
      "chart",
      chartContent("Untitled Chart", { type: "bar", title: "", data: [{ name: "Category A", value: 12 }, { name: "Category B", value: 8 }, { name: "Category C", value: 5 }], xKey: "name", yKey: "value" }),
    ],
  ])("%s creates the new item, opens it, and it is listed on coming back", async (button, title, docType, content) => {
    const bridge = setup("/diagrams", []);
    fireEvent.click(await screen.findByRole("button", { name: button }));
    await waitFor(() => expect(where()).toBe("/diagrams/new0"));
    expect(bridge.callsOf("create_document")).toEqual([{ title, docType, content, scopeId: undefined }]);
    expect(((await screen.findByLabelText("Title")) as HTMLInputElement).value).toBe(title);
    fireEvent.click(screen.getByRole("button", { name: "Back to diagrams" }));
    expect(await screen.findByText(title)).toBeTruthy();
  });

  it("deletes an item only through the dialog", async () => {
    const bridge = setup("/diagrams", [flow()]);
    fireEvent.click(await screen.findByRole("button", { name: "Delete Flow" }));
    const dialog = await screen.findByRole("dialog");
    expect(within(dialog).getByText("Delete this diagram?")).toBeTruthy();
    fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(bridge.callsOf("delete_document")).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Delete Flow" }));
    fireEvent.click(within(await screen.findByRole("dialog")).getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(screen.queryByText("Flow")).toBeNull());
    expect(bridge.callsOf("delete_document")).toEqual([{ id: "d1" }]);
  });
});

describe("editing", () => {
  it("saves 800 ms after the last change and shows Saved only once the write succeeded", async () => {
    const bridge = setup("/diagrams/d1", [flow()]);
    let finish: () => void = () => {};
    const store = bridge.callsOf.bind(bridge);
    bridge.on("update_document", () => new Promise((resolve) => (finish = () => resolve({ id: "d1" }))));
    const field = await codeField();
    testClock();
    fireEvent.change(field, { target: { value: "graph TD\n  A --> C\n" } });
    run(500);
    fireEvent.change(field, { target: { value: "graph TD\n  A --> D\n" } });
    run(799);
    expect(store("update_document")).toEqual([]);
    run(1);
    realClock();
    await waitFor(() => expect(store("update_document")).toHaveLength(1));
    expect(store("update_document")[0]).toMatchObject({ id: "d1", title: "Flow", content: diagramContent("Flow", "graph TD\n  A --> D\n") });
    expect(indicator().textContent).toBe("Saving...");
    await act(async () => finish());
    await waitFor(() => expect(indicator().textContent).toBe("Saved"));
  });

  it("a failed write shows Not saved with the error, never Saved", async () => {
    const bridge = setup("/diagrams/d1", [flow()]);
    bridge.on("update_document", () => {
      throw "disk full";
    });
    fireEvent.change(await codeField(), { target: { value: "graph TD\n  X\n" } });
    await waitFor(() => expect(indicator().textContent).toContain("Not saved"));
    expect(indicator().textContent).toContain("disk full");
    expect(await screen.findByText("Couldn't save")).toBeTruthy();
  });

  it("a typed title goes with the next code save although the field was not left", async () => {
    const bridge = setup("/diagrams/d1", [flow()]);
    fireEvent.change(await screen.findByLabelText("Title"), { target: { value: "R&D plan" } });
    fireEvent.change(await codeField(), { target: { value: "graph LR\n  A\n" } });
    await waitFor(() => expect(bridge.callsOf("update_document")).toHaveLength(1));
    expect(bridge.callsOf("update_document")[0]).toMatchObject({ title: "R&D plan", content: diagramContent("R&D plan", "graph LR\n  A\n") });
    expect(bridge.callsOf("update_document")[0].content).toContain("<h1>R&amp;D plan</h1>");
  });

  it("the title commits on leaving the field, trimmed, only when it changed", async () => {
    const bridge = setup("/diagrams/d1", [flow()]);
    const title = await screen.findByLabelText("Title");
    fireEvent.blur(title);
    fireEvent.change(title, { target: { value: "   " } });
    fireEvent.blur(title);
    expect(bridge.callsOf("update_document")).toEqual([]);
    fireEvent.change(title, { target: { value: "  New name " } });
    fireEvent.blur(title);
    await waitFor(() => expect(bridge.callsOf("update_document")).toHaveLength(1));
    expect(bridge.callsOf("update_document")[0].title).toBe("New name");
  });

  it("leaving 300 ms after a change still writes it, at once", async () => {
    const bridge = setup("/diagrams/d1", [flow()]);
    const field = await codeField();
    testClock();
    fireEvent.change(field, { target: { value: "graph TD\n  Left\n" } });
    run(300);
    fireEvent.click(screen.getByRole("button", { name: "Back to diagrams" }));
    await settle();
    // Written at once, and only once: the cancelled timer writes nothing more.
    expect(bridge.callsOf("update_document")).toHaveLength(1);
    expect(bridge.callsOf("update_document")[0].content).toBe(diagramContent("Flow", "graph TD\n  Left\n"));
    run(900);
    realClock();
    expect(bridge.callsOf("update_document")).toHaveLength(1);
    expect(await screen.findByText("Flow")).toBeTruthy();
  });

  it("hiding the window writes a pending change at once", async () => {
    const bridge = setup("/diagrams/d1", [flow()]);
    const field = await codeField();
    testClock();
    fireEvent.change(field, { target: { value: "graph TD\n  Hidden\n" } });
    act(() => runFlushHandlers());
    await settle();
    expect(bridge.callsOf("update_document")).toHaveLength(1);
    run(900);
    realClock();
    expect(bridge.callsOf("update_document")).toHaveLength(1);
  });

  it("the status button on a document without status writes in_progress", async () => {
    const bridge = setup("/diagrams/d1", [flow()]);
    const button = await screen.findByRole("button", { name: /^Diagram status/ });
    expect(button.textContent).toBe("Draft");
    fireEvent.click(button);
    await waitFor(() => expect(button.textContent).toBe("In Progress"));
    expect(bridge.callsOf("update_document")).toEqual([{ id: "d1", status: "in_progress", title: undefined, content: undefined, metadata: undefined }]);
  });

  it("deleting in the editor returns to a list without it", async () => {
    const bridge = setup("/diagrams/d1", [flow(), flow({ id: "d2", title: "Other" })]);
    const field = await codeField();
    testClock();
    fireEvent.change(field, { target: { value: "graph TD\n  Gone\n" } });
    fireEvent.click(screen.getByTitle("Delete diagram"));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Delete" }));
    // The save still waiting when the delete was confirmed is dropped, never sent to the deleted document.
    run(900);
    await settle();
    realClock();
    await waitFor(() => expect(where()).toBe("/diagrams"));
    expect(await screen.findByText("Other")).toBeTruthy();
    expect(screen.queryByText("Flow")).toBeNull();
    expect(bridge.callsOf("update_document")).toEqual([]);
  });

  it("registers the side chat with the diagram's title and code", async () => {
    setup("/diagrams/d1", [flow()]);
    await codeField();
    await waitFor(() => expect(shell.config?.title).toBe("Ask AI — Diagrams"));
    expect(shell.config).toMatchObject({ scopeId: "d1", placeholder: "Ask about this diagram...", emptyExample: 'e.g. "What does this diagram represent?"' });
    expect(shell.config?.getContextLabel?.()).toBe("Diagram: Flow");
    expect(shell.config?.getContext?.()).toBe('[Context: User is viewing diagram "Flow" (id: d1). Mermaid code:\ngraph TD\n  A --> B\n]\n\n');
  });
});

describe("opening", () => {
  it.each([
    ["a missing document", () => null, "Could not load diagram."],
    ["an error text from the backend", () => { throw "no such row"; }, "Could not load diagram."],
  ])("%s shows the error view", async (_, getDocument, message) => {
    setup("/diagrams/zz", [], { getDocument });
    expect(await screen.findByText("Couldn't open this diagram or chart")).toBeTruthy();
    expect(screen.getByText(message)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Back to diagrams" }));
    await waitFor(() => expect(where()).toBe("/diagrams"));
  });

  it("drops the answer for an id no longer shown", async () => {
    let answerFirst: (d: unknown) => void = () => {};
    const bridge = setup("/diagrams/a", [], {
      getDocument: (id) => (id === "a" ? new Promise((r) => (answerFirst = r)) : flow({ id: "b", title: "Second", content: diagramContent("Second", "graph TD\n  B\n") })),
    });
    await waitFor(() => expect(bridge.callsOf("get_document")).toHaveLength(1));
    act(() => go("/diagrams/b"));
    expect(((await screen.findByLabelText("Title")) as HTMLInputElement).value).toBe("Second");
    await act(async () => answerFirst(flow({ id: "a", title: "First" })));
    await settle();
    expect(((await screen.findByLabelText("Title")) as HTMLInputElement).value).toBe("Second");
  });

  it("a chart whose stored definition does not parse is shown as unreadable and never written over", async () => {
    const content = '<h1>Broken</h1><div data-type="chart-block" data-chart-config="{oops"></div>';
    const bridge = setup("/diagrams/c1", [{ id: "c1", title: "Broken", doc_type: "chart", content }]);
    expect(await screen.findByText(/stored definition could not be read/)).toBeTruthy();
    testClock();
    fireEvent.click(screen.getByRole("button", { name: "Line" }));
    fireEvent.change(screen.getByLabelText("Title"), { target: { value: "Renamed" } });
    fireEvent.blur(screen.getByLabelText("Title"));
    run(900);
    await settle();
    realClock();
    fireEvent.click(screen.getByRole("button", { name: "Back to diagrams" }));
    await screen.findByText("Broken");
    expect(bridge.callsOf("update_document")).toEqual([]);
  });

  it("a chart's type buttons and data edits are saved as the chart block", async () => {
    const bridge = setup("/diagrams/c1", [{ id: "c1", title: "Sales", doc_type: "chart", content: chartContent("Sales", { type: "bar", data: [{ name: "a", value: 1 }] }) }]);
    const line = await screen.findByRole("button", { name: "Line" });
    expect(screen.getByRole("button", { name: "Bar" }).className).toContain("active");
    expect(screen.queryByTitle("Download as SVG")).toBeNull();
    fireEvent.click(line);
    await waitFor(() => expect(bridge.callsOf("update_document")).toHaveLength(1));
    expect(bridge.callsOf("update_document")[0].content).toBe(chartContent("Sales", { type: "line", data: [{ name: "a", value: 1 }] }));
    fireEvent.click(screen.getByRole("button", { name: "Edit Data" }));
    expect(await screen.findByRole("complementary", { name: "Edit Chart" })).toBeTruthy();
  });

  it("Generate replaces the chart with the model's, titled by the text when it has no title", async () => {
    const bridge = setup("/diagrams/c1", [{ id: "c1", title: "Sales", doc_type: "chart", content: chartContent("Sales", { type: "bar", data: [{ name: "a", value: 1 }] }) }]);
    let answer: (v: unknown) => void = () => {};
    bridge.on("generate_chart_config", () => new Promise((r) => (answer = r)));
    const field = await screen.findByPlaceholderText("Describe a chart, then press Enter (AI)…");
    fireEvent.keyDown(field, { key: "Enter" });
    expect(bridge.callsOf("generate_chart_config")).toEqual([]);
    fireEvent.change(field, { target: { value: "  rainfall by month " } });
    fireEvent.keyDown(field, { key: "Enter" });
    const button = await screen.findByRole("button", { name: "Generating…" });
    expect(button).toHaveProperty("disabled", true);
    fireEvent.keyDown(field, { key: "Enter" });
    expect(bridge.callsOf("generate_chart_config")).toEqual([{ description: "rainfall by month" }]);
    await act(async () => answer(JSON.stringify({ type: "pie", data: [{ name: "Jan", value: 3 }] })));
    await waitFor(() => expect(bridge.callsOf("update_document")).toHaveLength(1));
    expect(bridge.callsOf("update_document")[0].content).toBe(chartContent("Sales", { type: "pie", data: [{ name: "Jan", value: 3 }], title: "rainfall by month" }));
    expect((field as HTMLInputElement).value).toBe("  rainfall by month ");
    bridge.on("generate_chart_config", () => "not json");
    fireEvent.click(screen.getByRole("button", { name: "Generate" }));
    expect(await screen.findByText("Couldn't generate chart")).toBeTruthy();
  });

  it("From Table lists the tables and loads the picked one's data into the chart", async () => {
    const bridge = setup("/diagrams/c1", [{ id: "c1", title: "Sales", doc_type: "chart", content: chartContent("Sales", { type: "pie", title: "Kept", data: [] }) }]);
    const cells = { A1: { raw: "City" }, B1: { raw: "Note" }, C1: { raw: "People" }, A2: { raw: "Oslo" }, B2: { raw: "cold" }, C2: { raw: "=2*3" } };
    bridge.on("get_spreadsheets", () => [{ id: "t1", title: "Record", data: JSON.stringify({ title: "Towns", sheets: [{ id: "s", name: "S", cells }], activeSheetId: "s" }) }]);
    fireEvent.click(await screen.findByRole("button", { name: "From Table" }));
    const picker = await screen.findByRole("dialog", { name: "Load data from a table" });
    fireEvent.click(await within(picker).findByRole("button", { name: "Towns" }));
    await waitFor(() => expect(bridge.callsOf("update_document")).toHaveLength(1));
    expect(screen.queryByRole("dialog", { name: "Load data from a table" })).toBeNull();
    expect(bridge.callsOf("get_spreadsheets")).toEqual([{}, {}]);
    const stored = bridge.callsOf("update_document")[0].content as string;
    expect(stored).toBe(chartContent("Sales", { type: "bar", title: "Kept", data: [{ City: "Oslo", Note: "cold", People: 6 }], xKey: "City", xLabel: "City", yKey: "People", yLabel: "People" }));
  });
});
