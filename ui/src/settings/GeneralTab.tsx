import { Cpu, Globe, MessageSquareText, NotepadText } from "lucide-react";
import { useState } from "react";

import { callBackend } from "../api";
import { errorDescription } from "../components/toast";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuTrigger,
  Switch,
} from "../components";
import { fontSizeOptions, getFontSize, setFontSize, type FontSize } from "../services/fontSize";
import { useTheme } from "../services/theme";
import { STORED_LOCALLY } from "./model";
import type { SettingsData } from "./useSettingsData";

const BATCH_OPTIONS = [
  { value: "never", label: "Never (all local)" },
  { value: "weekly", label: "Weekly" },
  { value: "daily", label: "Daily" },
];

const STORED_ICONS = [MessageSquareText, NotepadText, Cpu, Globe];

function Toggle({ on, onChange, label }: { on: boolean; onChange: () => void; label: string }) {
  return (
    <button type="button" role="switch" aria-checked={on} aria-label={label} className={on ? "settings-toggle settings-toggle--on" : "settings-toggle"} onClick={onChange}>
      <span className="settings-toggle__knob" />
    </button>
  );
}

function Segmented<T extends string>({ options, value, onChange, label }: { options: { value: T; label: string }[]; value: T; onChange: (v: T) => void; label: string }) {
  return (
    <div className="settings-segmented" role="group" aria-label={label}>
      {options.map((o) => (
        <button key={o.value} type="button" aria-pressed={o.value === value} className={o.value === value ? "settings-segmented__btn settings-segmented__btn--active" : "settings-segmented__btn"} onClick={() => onChange(o.value)}>
          {o.label}
        </button>
      ))}
    </div>
  );
}

function Row({ label, detail, children }: { label: string; detail?: string; children?: React.ReactNode }) {
  return (
    <div className="settings-row">
      <div className="settings-row__text">
        <div className="settings-row__label">{label}</div>
        {detail && <div className="settings-row__detail">{detail}</div>}
      </div>
      {children}
    </div>
  );
}

export function GeneralTab({ data }: { data: SettingsData }) {
  const { themeMode, setThemeMode } = useTheme();
  const [fontSize, setFontSizeState] = useState<FontSize>(getFontSize);
  const [sharing, setSharing] = useState({ shareActivity: false, sharePerformance: false, shareStorage: false });
  const [batch, setBatch] = useState("never");
  const [statusText, setStatusText] = useState("");
  const [checking, setChecking] = useState(false);
  const [installing, setInstalling] = useState(false);
  const [available, setAvailable] = useState<{ version: string; notes: string | null } | null>(null);

  const check = async () => {
    setChecking(true);
    setStatusText("");
    setAvailable(null);
    try {
      const update = (await callBackend("check_for_updates")) as { version: string; notes: string | null } | null;
      if (update) {
        setAvailable(update);
        setStatusText(`Update v${update.version} available`);
      } else {
        setStatusText("You're up to date");
      }
    } catch (err) {
      setStatusText(`Check failed (${errorDescription(err)}) — you may be offline`);
    } finally {
      setChecking(false);
    }
  };

  const install = async () => {
    setInstalling(true);
    setStatusText("Downloading update…");
    try {
      await callBackend("install_update");
    } catch (err) {
      setInstalling(false);
      setStatusText(`Update failed (${errorDescription(err)})`);
    }
  };

  return (
    <div className="settings-general">
      <section className="settings-section">
        <h2 className="settings-section__title">Preferences</h2>
        <Row label="Theme">
          <Segmented label="Theme" options={[{ value: "dark", label: "Dark" }, { value: "light", label: "Light" }]} value={themeMode} onChange={setThemeMode} />
        </Row>
        <Row label="Font Size">
          <Segmented
            label="Font Size"
            options={fontSizeOptions}
            value={fontSize}
            onChange={(v) => {
              setFontSizeState(v);
              setFontSize(v);
            }}
          />
        </Row>
      </section>

      <section className="settings-section">
        <h2 className="settings-section__title">Privacy &amp; Sharing</h2>
        <Row label="Model activity" detail="Share tool-accuracy stats (no content)">
          <Toggle label="Model activity" on={sharing.shareActivity} onChange={() => setSharing((s) => ({ ...s, shareActivity: !s.shareActivity }))} />
        </Row>
        <Row label="Performance" detail="Share token speed and memory stats">
          <Toggle label="Performance" on={sharing.sharePerformance} onChange={() => setSharing((s) => ({ ...s, sharePerformance: !s.sharePerformance }))} />
        </Row>
        <Row label="Storage" detail="Share local storage sizes (no file data)">
          <Toggle label="Storage" on={sharing.shareStorage} onChange={() => setSharing((s) => ({ ...s, shareStorage: !s.shareStorage }))} />
        </Row>
        <div className="settings-batch">
          <span className="settings-batch__label">Batch frequency:</span>
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <button type="button" className="ds-select ds-select--trigger settings-batch__trigger">
                {BATCH_OPTIONS.find((o) => o.value === batch)!.label}
              </button>
            </DropdownMenuTrigger>
            <DropdownMenuContent align="start">
              <DropdownMenuRadioGroup value={batch} onValueChange={setBatch}>
                {BATCH_OPTIONS.map((o) => (
                  <DropdownMenuRadioItem key={o.value} value={o.value}>
                    {o.label}
                  </DropdownMenuRadioItem>
                ))}
              </DropdownMenuRadioGroup>
            </DropdownMenuContent>
          </DropdownMenu>
          <span className="settings-batch__note">Sharing is coming soon — nothing leaves this device yet.</span>
        </div>
      </section>

      <section className="settings-panel">
        <h2 className="settings-section__title">What's Stored Locally</h2>
        {STORED_LOCALLY.map((item, i) => {
          const Icon = STORED_ICONS[i];
          return (
            <div key={item.label} className="settings-stored">
              <Icon size={16} className="settings-stored__icon" aria-hidden="true" />
              <div>
                <div className="settings-row__label">{item.label}</div>
                <div className="settings-row__detail">{item.detail}</div>
              </div>
            </div>
          );
        })}
      </section>

      <section className="settings-section">
        <h2 className="settings-section__title">Updates</h2>
        <Row label="Auto-check for updates">
          <Switch aria-label="Auto-check for updates" checked={data.autoUpdate} onCheckedChange={data.setAutoUpdate} />
        </Row>
        <Row label="Current version">
          <span className="settings-value">{data.appInfo.version}</span>
        </Row>
        <Row label="Status">
          <span className="settings-value" data-testid="update-status">
            {checking ? "Checking…" : statusText || "—"}
          </span>
        </Row>
        <div className="settings-row">
          <button type="button" className="ds-btn ds-btn--sm ds-btn--outline" disabled={checking || installing} onClick={() => void check()}>
            {checking ? "Checking…" : "Check for Updates"}
          </button>
        </div>
        {available && (
          <Row label="Ready to install" detail={`v${available.version} — the app will restart to finish.`}>
            <button type="button" className="ds-btn ds-btn--sm ds-btn--primary" disabled={installing} onClick={() => void install()}>
              {installing ? "Installing…" : `Install v${available.version}`}
            </button>
          </Row>
        )}
      </section>

      <section className="settings-section">
        <h2 className="settings-section__title">About</h2>
        <Row label="Version">
          <span className="settings-value">{data.appInfo.version}</span>
        </Row>
        <Row label="Platform">
          <span className="settings-value">{data.appInfo.platform}</span>
        </Row>
        <p className="settings-tagline">LUMRA AI — Your personal AI. Only yours.</p>
      </section>
    </div>
  );
}
