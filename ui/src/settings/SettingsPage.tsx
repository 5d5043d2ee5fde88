import "../styles/settings.css";
import { useEffect, useState } from "react";

import { applyFontSize, getFontSize } from "../services/fontSize";
import { GeneralTab } from "./GeneralTab";
import { useSettingsData } from "./useSettingsData";
import { VantixTab } from "./VantixTab";

export default function SettingsPage() {
  const [tab, setTab] = useState<"general" | "storage">("general");
  const data = useSettingsData();
  useEffect(() => applyFontSize(getFontSize()), []);
  return (
    <div className="settings-page">
      <header className="settings-header">
        <h1 className="settings-header__title">Settings</h1>
        <div className="settings-segmented" role="tablist" aria-label="Settings sections">
          <button type="button" role="tab" aria-selected={tab === "general"} className={tab === "general" ? "settings-segmented__btn settings-segmented__btn--active" : "settings-segmented__btn"} onClick={() => setTab("general")}>
            General
          </button>
          <button type="button" role="tab" aria-selected={tab === "storage"} className={tab === "storage" ? "settings-segmented__btn settings-segmented__btn--active" : "settings-segmented__btn"} onClick={() => setTab("storage")}>
            Vantix
          </button>
        </div>
      </header>
      {tab === "general" ? <GeneralTab data={data} /> : <VantixTab data={data} />}
    </div>
  );
}
