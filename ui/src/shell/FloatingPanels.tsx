// Quick Note, Session Log and Research History: each one's code loads the
// first time the top bar asks for it.
import { useEffect, useState } from "react";

import { noteOpening } from "../panels/earlyOpenings";
import { OPEN_QUICK_NOTE, OPEN_RESEARCH_HISTORY, OPEN_SESSION_LOG } from "../services/navigation";
import { OnDemand } from "./onDemand";

const PANELS = [
  { event: OPEN_QUICK_NOTE, label: "Quick Note", load: () => import("../panels/QuickNotePanel").then((m) => ({ default: m.QuickNotePanel })) },
  { event: OPEN_SESSION_LOG, label: "Session Log", load: () => import("../panels/SessionLogPanel").then((m) => ({ default: m.SessionLogPanel })) },
  {
    event: OPEN_RESEARCH_HISTORY,
    label: "Research History",
    load: () => import("../panels/ResearchHistoryPanel").then((m) => ({ default: m.ResearchHistoryPanel })),
  },
];

function PanelOnDemand({ event, label, load }: (typeof PANELS)[number]) {
  const [wanted, setWanted] = useState(false);
  useEffect(() => {
    const ask = () => {
      noteOpening(event);
      setWanted(true);
    };
    window.addEventListener(event, ask);
    return () => window.removeEventListener(event, ask);
  }, [event]);
  return <OnDemand wanted={wanted} load={load} label={label} />;
}

export function FloatingPanels() {
  return (
    <>
      {PANELS.map((panel) => (
        <PanelOnDemand key={panel.event} {...panel} />
      ))}
    </>
  );
}
