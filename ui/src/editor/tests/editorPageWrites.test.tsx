// @vitest-environment jsdom
import { render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, Route, Routes } from "react-router";
import { describe, expect, it } from "vitest";

import EditorPage from "../EditorPage";
import { ChatProvider } from "../../services/chat/ChatProvider";
import { ToastProvider } from "../../components/toast";
import { ShellChatProvider } from "../../services/shellChat";
import { testBridge } from "../../test/fakeBridge";

function open(path: string) {
  render(
    <ToastProvider>
      <ChatProvider>
        <ShellChatProvider>
          <MemoryRouter initialEntries={[path]}>
            <Routes>
              <Route path="/editor/:docId" element={<EditorPage />} />
              <Route path="/editor" element={<EditorPage />} />
            </Routes>
          </MemoryRouter>
        </ShellChatProvider>
      </ChatProvider>
    </ToastProvider>,
  );
}

describe("the editor page", () => {
  it("converts an HTML document, writes it back once and shows Saved only after the write", async () => {
    const bridge = testBridge();
    let finish: () => void = () => {};
    bridge.on("get_document", (a) => ({ id: a.id, title: "Plan", content: "<h1>Plan</h1><p>Street<br>City</p>" }));
    bridge.on("update_document", () => new Promise<null>((resolve) => (finish = () => resolve(null))));
    open("/editor/d1");
    await screen.findByText("Street");
    await waitFor(() => expect(bridge.callsOf("update_document")).toHaveLength(1));
    const written = bridge.callsOf("update_document")[0];
    expect(written.id).toBe("d1");
    const json = JSON.parse(written.content as string);
    expect(json.root.children[0].type).toBe("page");
    expect(screen.getByRole("status").textContent).toBe("Saving…");
    finish();
    await waitFor(() => expect(screen.getByRole("status").textContent).toBe("Saved"));
  });

  it("does not write back a document already in the editor's form", async () => {
    const bridge = testBridge();
    const content = JSON.stringify({ root: { type: "root", version: 1, children: [{ type: "page", version: 1, page: {}, children: [{ type: "paragraph", version: 1, children: [{ type: "text", version: 1, text: "Kept", format: 0 }] }] }] } });
    bridge.on("get_document", (a) => ({ id: a.id, title: "K", content }));
    open("/editor/d2");
    await screen.findByText("Kept");
    await new Promise((r) => setTimeout(r, 400));
    expect(bridge.callsOf("update_document")).toHaveLength(0);
  });

  it("shows a failed write as not saved", async () => {
    const bridge = testBridge();
    bridge.on("get_document", (a) => ({ id: a.id, title: "F", content: "<p>x</p>" }));
    bridge.on("update_document", () => {
      throw new Error("disk full");
    });
    open("/editor/d3");
    await waitFor(() => expect(screen.getByRole("status").textContent).toBe("Not saved"));
    expect(screen.getByRole("status").getAttribute("title")).toBe("disk full");
  });

  it.each([
    ["no id", "/editor", "No document id."],
    ["a failed load", "/editor/d4", "Could not load document."],
  ])("shows %s with the way back", async (_name, path, text) => {
    const bridge = testBridge();
    bridge.on("get_document", () => null);
    open(path);
    await screen.findByText(text);
    expect(screen.getByRole("link", { name: "Back to documents" })).toBeTruthy();
  });
});
