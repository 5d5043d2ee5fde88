// @vitest-environment jsdom
import { act, render, screen } from "@testing-library/react";
import { useState } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { ChatProvider } from "./chat/ChatProvider";
import { testBridge } from "../test/fakeBridge";
import { ShellChatProvider, useShellChat, useShellChatConfig, type ShellChatValue } from "./shellChat";

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  testBridge().on("chat_send", () => new Promise(() => {}));
});

let shell: ShellChatValue;
let setTitle: (t: string) => void;
let setBody: (t: string) => void;

function Probe() {
  shell = useShellChat();
  return null;
}

// A page that passes a fresh configuration object on every render.
function EditorPage() {
  const [title, setT] = useState("Draft");
  const [body, setB] = useState("");
  setTitle = setT;
  setBody = setB;
  useShellChatConfig({ title, scopeId: "doc-1", getContext: () => body });
  return null;
}

function renderShell(page: boolean) {
  return render(
    <ChatProvider>
      <ShellChatProvider>
        {page && <EditorPage />}
        <Probe />
      </ShellChatProvider>
    </ChatProvider>,
  );
}

describe("useShellChatConfig", () => {
  it("re-registering 50 times with the panel open keeps it open and the newest title shown", () => {
    const view = renderShell(true);
    act(() => shell.setIsOpen(true));
    for (let i = 1; i <= 50; i++) {
      act(() => setTitle(`Draft ${i}`));
      expect(shell.isOpen).toBe(true);
    }
    expect(shell.config?.title).toBe("Draft 50");
    view.rerender(
      <ChatProvider>
        <ShellChatProvider>
          <EditorPage />
          <Probe />
        </ShellChatProvider>
      </ChatProvider>,
    );
    expect(shell.isOpen).toBe(true);
  });

  it("a closed panel stays closed when the page re-registers", () => {
    renderShell(true);
    act(() => setTitle("Other"));
    expect(shell.isOpen).toBe(false);
    expect(shell.config?.title).toBe("Other");
  });

  it("content changes are read at the moment the side chat asks, without re-registering", () => {
    renderShell(true);
    const registered = shell.config;
    act(() => setBody("the newest words"));
    expect(shell.config).toBe(registered);
    expect(shell.config?.getContext?.()).toBe("the newest words");
  });

  it("unmounting the page unregisters and closes the panel", () => {
    const view = renderShell(true);
    act(() => shell.setIsOpen(true));
    view.rerender(
      <ChatProvider>
        <ShellChatProvider>
          <Probe />
        </ShellChatProvider>
      </ChatProvider>,
    );
    expect(shell.config).toBeNull();
    expect(shell.isOpen).toBe(false);
    expect(screen.queryByRole("complementary")).toBeNull();
  });
});
