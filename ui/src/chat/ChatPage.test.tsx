// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter, Route, Routes, useLocation } from "react-router";
import { beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import * as markdown from "../components/markdown";
import { ActiveProjectProvider, useActiveProject } from "../services/activeProject";
import { testBridge } from "../test/fakeBridge";
import type { AttachedImage } from "./attachImage";
import { ChatProvider, useChat } from "../services/chat/ChatProvider";
import ChatPage from "./ChatPage";
import { SAVED_SOURCES_KEY } from "./savedSources";

vi.mock("../components/markdown", async (original) => {
  const real = await original<typeof import("../components/markdown")>();
  return { ...real, parseMarkdown: vi.fn(real.parseMarkdown) };
});

beforeAll(() => {
  // jsdom lays nothing out; Mermaid only needs sizes to exist.
  const proto = SVGElement.prototype as unknown as Record<string, unknown>;
  proto.getBBox = () => ({ x: 0, y: 0, width: 60, height: 20 });
  proto.getComputedTextLength = () => 50;
  Object.defineProperty(HTMLImageElement.prototype, "complete", { configurable: true, get: () => true });
});

let ready = true;
beforeEach(() => {
  ready = true;
  vi.spyOn(console, "error").mockImplementation(() => {});
  const bridge = testBridge();
  bridge.on("check_model_exists", () => ({ exists: true, size_bytes: 2, path: "/m" }));
  bridge.on("is_model_ready", () => ready);
  bridge.on("model_startup_status", () => ({ stage: "loading", chat_ready: false, server_ready: false }));
  bridge.on("get_projects", () => [{ id: "p1", name: "Thesis", description: "", domain: "", model_context: null, created_at: "", updated_at: "" }]);
  bridge.on("chat_send", () => new Promise(() => {}));
  bridge.on("cancel_chat", () => null);
});

// The choose buttons of the chat tab strip, in order.
const chatTabs = () =>
  within(screen.getByRole("list", { name: "Chat sessions" }))
    .getAllByRole("listitem")
    .map((item) => item.querySelector<HTMLButtonElement>(".chat-tab__main")!);

function Where() {
  return <output data-testid="where">{useLocation().pathname}</output>;
}

// Buttons that reach the store and the active project from outside the page.
function Controls() {
  const { setActiveProjectId } = useActiveProject();
  const chat = useChat();
  (window as unknown as { __chat: typeof chat }).__chat = chat;
  return (
    <button type="button" onClick={() => setActiveProjectId("p1")}>
      use project
    </button>
  );
}
const chat = () => (window as unknown as { __chat: ReturnType<typeof useChat> }).__chat;

function renderPage(pick?: () => Promise<AttachedImage | null>) {
  return render(
    <MemoryRouter initialEntries={["/chat"]}>
      <ChatProvider>
        <ActiveProjectProvider>
          <Controls />
          <Routes>
            <Route path="/chat" element={<ChatPage pick={pick} />} />
            <Route path="*" element={<Where />} />
          </Routes>
        </ActiveProjectProvider>
      </ChatProvider>
    </MemoryRouter>,
  );
}

const input = () => screen.getByRole("textbox", { name: "Message" }) as HTMLTextAreaElement;

async function readyPage(pick?: () => Promise<AttachedImage | null>) {
  const view = renderPage(pick);
  await screen.findByText("How can I help?");
  return view;
}

// Sends a question and answers with the events given; answers the tab id.
async function turn(events: [string, Record<string, unknown>][] = []): Promise<string> {
  fireEvent.change(input(), { target: { value: "question" } });
  fireEvent.keyDown(input(), { key: "Enter" });
  await waitFor(() => expect(testBridge().callsOf("chat_send").length).toBeGreaterThan(0));
  const tabId = testBridge().callsOf("chat_send").at(-1)!.tabId as string;
  for (const [event_type, fields] of events) act(() => testBridge().emit("chat-event", { tab_id: tabId, event_type, ...fields }));
  return tabId;
}

function toolTurn(tool_name: string, content: string) {
  return turn([
    ["tool_start", { tool_name, tool_call_id: "c1" }],
    ["tool_end", { tool_call_id: "c1", content }],
    ["done", { conversation_id: "conv" }],
  ]);
}

const SEARCH = [
  "Search results for 'lyon':",
  ...Array.from({ length: 8 }, (_, i) => `${i + 1}. Result ${i + 1} — https://www.site${i + 1}.example/page?q=1&rut=track${i}\n   Snippet ${i + 1}`),
].join("\n");

describe("composer", () => {
  it("Enter and Ctrl+Enter send once each; Shift+Enter does not", async () => {
    await readyPage();
    fireEvent.change(input(), { target: { value: "  first  " } });
    fireEvent.keyDown(input(), { key: "Enter", shiftKey: true });
    expect(testBridge().callsOf("chat_send")).toHaveLength(0);
    fireEvent.keyDown(input(), { key: "Enter", ctrlKey: true });
    await waitFor(() => expect(testBridge().callsOf("chat_send")).toHaveLength(1));
    expect(testBridge().callsOf("chat_send")[0]).toMatchObject({ message: "first", scopeId: null, imageBase64: null, inlineContext: null });
    expect(input().value).toBe("");
    fireEvent.keyDown(input(), { key: "Enter", metaKey: true });
    fireEvent.keyDown(input(), { key: "Enter" });
    await act(async () => {});
    expect(testBridge().callsOf("chat_send")).toHaveLength(1);
  });

  it("an image alone sends Describe this image. with its Base64, and the chip goes", async () => {
    await readyPage(async () => ({ name: "cat.png", base64: "iVBORw0KGgo=" }));
    const send = screen.getByRole("button", { name: "Send message" });
    expect((send as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(screen.getByTitle("Attach an image for the AI to analyze"));
    await screen.findByText("cat.png");
    expect((send as HTMLButtonElement).disabled).toBe(false);
    fireEvent.click(send);
    await waitFor(() => expect(testBridge().callsOf("chat_send")).toHaveLength(1));
    expect(testBridge().callsOf("chat_send")[0]).toMatchObject({ message: "Describe this image.", imageBase64: "iVBORw0KGgo=" });
    expect(screen.queryByText("cat.png")).toBeNull();
  });

  it("a failed attachment is logged and attaches nothing; the chip's × removes one", async () => {
    let fail = true;
    await readyPage(async () => {
      if (fail) throw "read refused";
      return { name: "dog.jpg", base64: "AAAA" };
    });
    fireEvent.click(screen.getByTitle("Attach an image for the AI to analyze"));
    await waitFor(() => expect(console.error).toHaveBeenCalledWith("Failed to attach image:", "read refused"));
    expect(screen.queryByRole("button", { name: "Remove attachment" })).toBeNull();
    fail = false;
    fireEvent.click(screen.getByTitle("Attach an image for the AI to analyze"));
    fireEvent.click(await screen.findByRole("button", { name: "Remove attachment" }));
    expect(screen.queryByText("dog.jpg")).toBeNull();
  });

  it("with a project active the message goes to that project's tab", async () => {
    await readyPage();
    fireEvent.click(screen.getByRole("button", { name: "use project" }));
    await turn();
    expect(testBridge().callsOf("chat_send")[0].scopeId).toBe("p1");
    expect(chatTabs().map((t) => t.textContent)).toEqual(["Chat 1", "Chat"]);
  });

  it("while the model starts the composer is locked", async () => {
    ready = false;
    renderPage();
    await waitFor(() => expect(input().placeholder).toBe("Initializing servers..."));
    expect(input().disabled).toBe(true);
    expect(screen.queryByText("How can I help?")).toBeNull();
  });

  it("once the start-up gave up the reason shows and a message can be sent for the backend to answer", async () => {
    ready = false;
    const reason = "llama-server exited before it was ready: error: invalid argument: --load-mode <b>x</b>";
    testBridge().on("model_startup_status", () => ({
      stage: "failed",
      failure: reason,
      will_retry: false,
      chat_ready: false,
      server_ready: false,
    }));
    renderPage();
    await waitFor(() => expect(input().disabled).toBe(false));
    expect(screen.getByRole("heading").textContent).toMatch(/^Your local model could not start/);
    // The program's words are text, never markup.
    expect(screen.getByText(reason).tagName).toBe("P");
    expect(document.querySelector(".chat-loading-detail b")).toBeNull();
    fireEvent.change(input(), { target: { value: "Summarise my notes" } });
    fireEvent.keyDown(input(), { key: "Enter" });
    await waitFor(() => expect(testBridge().callsOf("chat_send")).toHaveLength(1));
  });

  it("a suggestion card sends its text", async () => {
    await readyPage();
    fireEvent.change(input(), { target: { value: "draft" } });
    fireEvent.click(screen.getByRole("button", { name: "Draft an email" }));
    await waitFor(() => expect(testBridge().callsOf("chat_send")).toHaveLength(1));
    expect(testBridge().callsOf("chat_send")[0].message).toBe("Draft an email");
    expect(input().value).toBe("");
  });

  it("Stop cancels the running tab", async () => {
    await readyPage();
    const tabId = await turn();
    fireEvent.click(screen.getByRole("button", { name: "Stop generating" }));
    expect(testBridge().callsOf("cancel_chat")).toEqual([{ tabId }]);
    expect(screen.getByRole("button", { name: "Send message" })).not.toBeNull();
  });
});

describe("messages", () => {
  it("user and model text never become markup; links only for web and mail addresses", async () => {
    await readyPage();
    const hostile = '<img src=x onerror="window.__ran=1"> [run](javascript:window.__ran=2) [d](data:text/html,x) [l](lumra:open) [ok](https://ok.example/) <script>window.__ran=3</script>';
    fireEvent.change(input(), { target: { value: hostile } });
    fireEvent.keyDown(input(), { key: "Enter" });
    await waitFor(() => expect(testBridge().callsOf("chat_send")).toHaveLength(1));
    const tabId = testBridge().callsOf("chat_send")[0].tabId as string;
    act(() => testBridge().emit("chat-event", { tab_id: tabId, event_type: "delta", content: hostile }));
    act(() => testBridge().emit("chat-event", { tab_id: tabId, event_type: "done", conversation_id: "c" }));
    const page = document.querySelector(".chat-page")!;
    expect(page.querySelector("img, script")).toBeNull();
    expect([...page.querySelectorAll("a")].map((a) => a.getAttribute("href"))).toEqual(["https://ok.example/"]);
    expect(page.querySelector(".chat-message--user")!.textContent).toContain('<img src=x onerror="window.__ran=1">');
    expect((window as unknown as { __ran?: number }).__ran).toBeUndefined();
  });

  it("streaming redraws only the last message", async () => {
    await readyPage();
    const tabId = await turn([
      ["delta", { content: "First answer" }],
      ["done", { conversation_id: "c" }],
    ]);
    await turn([["delta", { content: "Second" }]]);
    await waitFor(() => expect(screen.getByText("Second")).not.toBeNull());
    const parse = vi.mocked(markdown.parseMarkdown);
    parse.mockClear();
    act(() => testBridge().emit("chat-event", { tab_id: tabId, event_type: "delta", content: " answer grows" }));
    await screen.findByText("Second answer grows");
    expect(parse.mock.calls.map((c) => c[0])).toEqual(["Second answer grows"]);
  });

  it("shows the timing after the turn and the typing dots before the first text", async () => {
    await readyPage();
    const tabId = await turn();
    expect(document.querySelector(".chat-typing")).not.toBeNull();
    expect(screen.getByLabelText("Generating")).not.toBeNull();
    act(() => testBridge().emit("chat-event", { tab_id: tabId, event_type: "delta", content: "Hi" }));
    await waitFor(() => expect(document.querySelector(".chat-typing")).toBeNull());
    act(() =>
      testBridge().emit("chat-event", {
        tab_id: tabId,
        event_type: "done",
        conversation_id: "c",
        timing: { elapsed_ms: 9540, ttft_ms: 950, decode_tok_per_s: 0, est_tok_per_s: 30 },
      }),
    );
    expect(document.querySelector(".chat-timing")!.textContent).toBe("9.5 s · first token in 950 ms");
  });

  it("scrolled up over 96 px the view stays while the answer streams, and goes to the end when it ends", async () => {
    await readyPage();
    const tabId = await turn([["delta", { content: "Start" }]]);
    const list = document.querySelector<HTMLElement>(".chat-messages")!;
    let height = 2000;
    Object.defineProperty(list, "scrollHeight", { configurable: true, get: () => height });
    Object.defineProperty(list, "clientHeight", { configurable: true, get: () => 500 });
    const emit = (event_type: string, fields: Record<string, unknown>) =>
      act(() => testBridge().emit("chat-event", { tab_id: tabId, event_type, ...fields }));
    const grow = async (text: string) => {
      height += 100;
      emit("delta", { content: text });
      await act(() => new Promise<void>((r) => requestAnimationFrame(() => r())));
    };
    list.scrollTop = 1400; // 100 px from the end
    fireEvent.scroll(list);
    await grow(" more");
    expect(list.scrollTop).toBe(1400);
    list.scrollTop = 1510; // 90 px from the end
    fireEvent.scroll(list);
    await grow(" again");
    expect(list.scrollTop).toBe(height);
    list.scrollTop = 100;
    fireEvent.scroll(list);
    await grow(" and again");
    expect(list.scrollTop).toBe(100);
    emit("done", { conversation_id: "c" });
    expect(list.scrollTop).toBe(height);
  });

  it("the tab strip: close buttons only with several tabs, New chat adds one", async () => {
    await readyPage();
    expect(screen.queryByTitle("Close this chat")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "New chat" }));
    expect(chatTabs().map((t) => [t.textContent, t.getAttribute("aria-current")])).toEqual([
      ["Chat 1", null],
      ["Chat 2", "true"],
    ]);
    // Each entry holds its choose and close buttons side by side, never one inside the other.
    const entry = within(screen.getByRole("list", { name: "Chat sessions" })).getAllByRole("listitem")[1];
    expect(within(entry).getAllByRole("button").map((b) => b.getAttribute("aria-label") ?? b.textContent)).toEqual(["Chat 2", "Close Chat 2"]);
    expect(entry.querySelector("button button")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Close Chat 2" }));
    expect(chatTabs()).toHaveLength(1);
  });
});

describe("cards", () => {
  it("a running tool shows Searching... until its result arrives", async () => {
    await readyPage();
    await turn([["tool_start", { tool_name: "create_spreadsheet", tool_call_id: "c1" }]]);
    expect(screen.getByText("Searching...")).not.toBeNull();
  });

  it("eight sources: three rows and +5 more; expanding shows all, without the tracking tail", async () => {
    await readyPage();
    await toolTurn("web_search", SEARCH);
    expect(screen.getByText("Sources (8)")).not.toBeNull();
    const links = () => [...document.querySelectorAll<HTMLAnchorElement>("a.chat-source-item")];
    expect(links()).toHaveLength(3);
    expect(links()[0].getAttribute("href")).toBe("https://www.site1.example/page?q=1");
    expect(links()[0].textContent).toBe("Result 1site1.exampleSnippet 1");
    fireEvent.click(screen.getByRole("button", { name: "+5 more sources" }));
    expect(links()).toHaveLength(8);
    expect(screen.queryByRole("button", { name: "+5 more sources" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: /Sources \(8\)/ }));
    expect(links()).toHaveLength(3);
  });

  it("saving a source twice keeps one entry", async () => {
    await readyPage();
    await toolTurn("web_search", SEARCH);
    const save = screen.getByRole("button", { name: "Save Result 2 to project" });
    fireEvent.click(save);
    fireEvent.click(save);
    const list = JSON.parse(localStorage.getItem(SAVED_SOURCES_KEY)!);
    expect(list.map((s: { url: string }) => s.url)).toEqual(["https://www.site2.example/page?q=1"]);
    expect(document.querySelectorAll("a.chat-source-item")).toHaveLength(3);
  });

  it.each(["Error: search failed", "No results found for 'x'"])("a search answering %j shows no card", async (text) => {
    await readyPage();
    await toolTurn("web_search", text);
    expect(document.querySelector(".chat-sources-card, .chat-tool-loading")).toBeNull();
  });

  it("a chart result shows its title, type and the placeholder", async () => {
    await readyPage();
    await toolTurn("generate_chart", "Chart 'Monthly sales': line with 12 data points");
    const card = document.querySelector(".chart-card")!;
    expect(card.querySelector(".chart-card__type")!.textContent).toBe("line");
    expect(card.querySelector(".chart-card__body")!.textContent).toBe("Monthly salesline chart");
    expect(card.querySelector("canvas, svg.recharts-surface")).toBeNull();
  });

  it("a created document opens its route", async () => {
    await readyPage();
    await turn([
      ["tool_start", { tool_name: "create_document", tool_call_id: "c1" }],
      ["tool_end", { tool_call_id: "c1", content: "Created", artifact: { kind: "document", title: "Plan", id: "d1", href: "/editor/d1" } }],
    ]);
    const card = screen.getByRole("button", { name: /Document created/ });
    expect(card.textContent).toBe("Document createdPlanOpen →");
    fireEvent.click(card);
    expect(screen.getByTestId("where").textContent).toBe("/editor/d1");
  });

  it("an artifact address outside the interface is not followed", async () => {
    await readyPage();
    await turn([
      ["tool_start", { tool_name: "create_note", tool_call_id: "c1" }],
      ["tool_end", { tool_call_id: "c1", content: "ok", artifact: { kind: "note", title: "N", id: "n1", href: "https://evil.example/x" } }],
    ]);
    fireEvent.click(screen.getByRole("button", { name: /Note created/ }));
    expect(screen.queryByTestId("where")).toBeNull();
  });

  it("ask_user reads Asking you… while it runs and tells the user to reply after", async () => {
    await readyPage();
    const tabId = await turn([["tool_start", { tool_name: "ask_user", tool_call_id: "c1" }]]);
    const bubble = () => document.querySelector(".chat-message__bubble--tool")!.textContent;
    expect(bubble()).toBe("Asking you…");
    act(() => testBridge().emit("chat-event", { tab_id: tabId, event_type: "tool_end", tool_call_id: "c1", content: "Which city?" }));
    expect(bubble()).toBe("Asked you a question — reply below");
  });

  it.each([
    ["a multi-line flowchart", "flowchart TD\n  A[Start] --> B[Finish]\n  B --> C[Again]", "Finish"],
    ["a sequence diagram", "sequenceDiagram\n  Alice->>Bob: Hello\n  Bob-->>Alice: Hi", null],
  ])("renders %s", async (_n, code, label) => {
    await readyPage();
    await toolTurn("generate_diagram", `DIAGRAM_START|Flow|flowchart||${code}|DIAGRAM_END`);
    expect(screen.getByText("Rendering diagram...")).not.toBeNull();
    await waitFor(() => expect(document.querySelector(".chart-card__svg svg")).not.toBeNull(), { timeout: 15000 });
    if (label) {
      const labels = [...document.querySelectorAll(".chart-card__svg foreignObject")].map((f) => f.textContent);
      expect(labels).toContain(label);
    }
  });

  it("invalid code shows the renderer's error", async () => {
    await readyPage();
    await toolTurn("generate_diagram", "DIAGRAM_START|Broken|flowchart||flowchart TD\n  A -->|DIAGRAM_END");
    const error = await screen.findByText(/^Diagram render error: /, undefined, { timeout: 15000 });
    expect(error.textContent).toMatch(/Parse error/);
  });

  it("hostile code leaves no handler, script or script address in the page", async () => {
    await readyPage();
    const code = [
      "flowchart TD",
      '  A["<img src=x onerror=window.__pwned=1>"] --> B["<a href=javascript:window.__pwned=2>b</a>"]',
      "  B --> C[Safe label]",
      '  click A href "javascript:window.__pwned=3"',
      "  click C call alert()",
      '  D["<script>window.__pwned=4</script>"]',
    ].join("\n");
    await toolTurn("generate_diagram", `DIAGRAM_START|Evil|flowchart||${code}|DIAGRAM_END`);
    await waitFor(() => expect(document.querySelector(".chart-card__svg svg")).not.toBeNull(), { timeout: 15000 });
    const svg = document.querySelector(".chart-card__svg")!;
    expect(svg.textContent).toContain("Safe label");
    expect(svg.querySelector("script")).toBeNull();
    for (const el of svg.querySelectorAll("*")) {
      for (const attr of el.attributes) {
        expect(attr.name.startsWith("on"), `${el.tagName} ${attr.name}`).toBe(false);
        expect(/^\s*javascript:/i.test(attr.value), `${el.tagName} ${attr.name}=${attr.value}`).toBe(false);
      }
    }
    for (const a of svg.querySelectorAll("a")) fireEvent.click(a);
    expect((window as unknown as { __pwned?: number }).__pwned).toBeUndefined();
  });
});
