// The root component: providers in their fixed order around the routed
// area, then the toast area.
import { Suspense, useEffect } from "react";
import { useLocation } from "react-router";

import { ChatProvider } from "../services/chat/ChatProvider";
import { ToastArea, ToastProvider } from "../components/toast";
import { migrateLegacyProjectTasks } from "../reminders/projectTasks";
import { ActiveProjectProvider } from "../services/activeProject";
import { ErrorBoundary } from "./ErrorBoundary";
import { installLeaveFlush } from "../services/flush";
import { AppRoutes } from "./routes";
import { ShellChatProvider } from "../services/shellChat";
import { ShellLayout } from "./ShellLayout";
import { ThemeProvider } from "../services/theme";

function RoutedArea() {
  const { pathname } = useLocation();
  return (
    <ChatProvider>
      <ActiveProjectProvider>
        <ShellChatProvider>
          <ShellLayout>
            {(navResetKey) => (
              <ErrorBoundary resetKey={pathname}>
                <Suspense fallback={null}>
                  <AppRoutes key={navResetKey} />
                </Suspense>
              </ErrorBoundary>
            )}
          </ShellLayout>
        </ShellChatProvider>
      </ActiveProjectProvider>
    </ChatProvider>
  );
}

let started = false;

export function App() {
  useEffect(() => {
    // Once per page, also under a development double mount.
    if (started) return;
    started = true;
    installLeaveFlush();
    void migrateLegacyProjectTasks();
  }, []);
  return (
    <ThemeProvider>
      <ToastProvider>
        <RoutedArea />
        <ToastArea />
      </ToastProvider>
    </ThemeProvider>
  );
}
