// The Tables page inside the providers the shell gives it, for page tests.
import { render } from "@testing-library/react";
import { MemoryRouter } from "react-router";

import { ChatProvider } from "../services/chat/ChatProvider";
import { ToastArea, ToastProvider } from "../components";
import { ActiveProjectProvider } from "../services/activeProject";
import { ShellChatProvider } from "../services/shellChat";
import { ThemeProvider } from "../services/theme";
import TablesPage from "./TablesPage";

/** `toasts`: the toast area is drawn too, for tests that read a notice. */
export function renderTablesPage(path = "/tables", { toasts = false } = {}) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <ThemeProvider>
        <ToastProvider>
          <ChatProvider>
            <ActiveProjectProvider>
              <ShellChatProvider>
                <TablesPage />
              </ShellChatProvider>
            </ActiveProjectProvider>
          </ChatProvider>
          {toasts && <ToastArea />}
        </ToastProvider>
      </ThemeProvider>
    </MemoryRouter>,
  );
}

// jsdom lays nothing out: the grid's scroll area gets a window-sized view.
// Answers what puts the measures back.
export function sizeGridView(width = 1200, height = 600): (() => void)[] {
  const sized = (axis: "clientWidth" | "clientHeight", px: number) => {
    const own = Object.getOwnPropertyDescriptor(Element.prototype, axis)!;
    Object.defineProperty(Element.prototype, axis, {
      configurable: true,
      get(this: Element) {
        return this.classList.contains("tg-scroll") ? px : own.get!.call(this);
      },
    });
    return () => Object.defineProperty(Element.prototype, axis, own);
  };
  return [sized("clientWidth", width), sized("clientHeight", height)];
}
