// The frame around every page: sidebar, top bar, the floating panels and
// the routed page, the side chat over the right edge; the update banner
// takes a row of its own above them all. The panels and the side chat load
// their code when first opened, so the first paint waits only for the frame.
import { useCallback, useState, type ReactNode } from "react";

import { UpdateBanner } from "../reminders/UpdateBanner";
import { FloatingPanels } from "./FloatingPanels";
import { OnDemand } from "./onDemand";
import { useShellChat } from "../services/shellChat";
import { Sidebar } from "./Sidebar";
import { TopBar } from "./TopBar";

const loadSideChat = () => import("../chat/SideChatPanel").then((m) => ({ default: m.SideChatPanel }));

function SideChatOnDemand() {
  const { isOpen } = useShellChat();
  return <OnDemand wanted={isOpen} load={loadSideChat} label="Side chat" />;
}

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
          <FloatingPanels />
          {children(navResetKey)}
        </main>
        <SideChatOnDemand />
      </div>
    </div>
  );
}
