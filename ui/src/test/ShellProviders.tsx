// The providers the shell's frame runs inside, as App sets them up, around
// a router opened at `path`: for tests that mount the layout or a page in it.
import type { ReactNode } from "react";
import { MemoryRouter } from "react-router";

import { ChatProvider } from "../services/chat/ChatProvider";
import { ToastProvider } from "../components/toast";
import { ActiveProjectProvider } from "../services/activeProject";
import { ShellChatProvider } from "../services/shellChat";
import { ThemeProvider } from "../services/theme";

export function ShellProviders({ path, children }: { path: string; children: ReactNode }) {
  return (
    <MemoryRouter initialEntries={[path]}>
      <ThemeProvider>
        <ToastProvider>
          <ChatProvider>
            <ActiveProjectProvider>
              <ShellChatProvider>{children}</ShellChatProvider>
            </ActiveProjectProvider>
          </ChatProvider>
        </ToastProvider>
      </ThemeProvider>
    </MemoryRouter>
  );
}
