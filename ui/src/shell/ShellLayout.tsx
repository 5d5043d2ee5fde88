// The frame around every page: sidebar, top bar, the floating panels and
// the routed page, the side chat over the right edge; the update banner
// takes a row of its own above them all.
import { useCallback, useState, type ReactNode } from "react";

import { SideChatPanel } from "../chat/SideChatPanel";
import { ResearchHistoryPanel } from "../panels/ResearchHistoryPanel";
import { QuickNotePanel } from "../panels/QuickNotePanel";
import { SessionLogPanel } from "../panels/SessionLogPanel";
import { UpdateBanner } from "../reminders/UpdateBanner";
import { Sidebar } from "./Sidebar";
import { TopBar } from "./TopBar";

export function ShellLayout({ children }: { children: (navResetKey: number) => ReactNode }) {
  const [navResetKey, setNavResetKey] = useState(0);
  const resetPage = useCallback(() => setNavResetKey((n) => n + 1), []);
  return (
    <div className="shell">
      <UpdateBanner />
      <Sidebar onNavReset={resetPage} />
      <div className="shell-main">
        <TopBar />
        <main className="shell-content">
          <QuickNotePanel />
          <SessionLogPanel />
          <ResearchHistoryPanel />
          {children(navResetKey)}
        </main>
        <SideChatPanel />
      </div>
    </div>
  );
}
