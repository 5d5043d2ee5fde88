// Offers an update the backend found and follows its installation; a
// failed installation stays in view with the backend's text until the
// user tries again or dismisses it.
import { useEffect, useState } from "react";

import { pageBridge, type LumraBridge } from "../api";
import { errorDescription } from "../components/toast";

export interface AvailableUpdate {
  version: string;
  notes: string | null;
}

export interface UpdateStatus {
  status: string;
  message?: string;
  percent?: number;
}

export function busyText(status: UpdateStatus): string {
  if (status.status === "downloading" && typeof status.percent === "number") return `Downloading… ${status.percent}%`;
  return status.message || "Working…";
}

export function UpdateBanner({ bridge = pageBridge() }: { bridge?: LumraBridge }) {
  const [update, setUpdate] = useState<AvailableUpdate | null>(null);
  const [status, setStatus] = useState<UpdateStatus | null>(null);
  const [dismissed, setDismissed] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    if (!bridge) return;
    let alive = true;
    const stops: Promise<() => void>[] = [
      bridge.listen("update-available", (e) => {
        setUpdate(e.payload as AvailableUpdate);
        setDismissed(false);
        setFailure(null);
      }),
      bridge.listen("update-status", (e) => setStatus(e.payload as UpdateStatus)),
    ];
    bridge.invoke("get_pending_update", {}).then(
      (pending) => {
        if (!alive || pending === null || pending === undefined) return;
        setUpdate(pending as AvailableUpdate);
        setDismissed(false);
      },
      () => {},
    );
    return () => {
      alive = false;
      // A listener that registers after the unmount is removed as soon as it does.
      for (const stop of stops) stop.then((f) => f(), () => {});
    };
  }, [bridge]);

  if (!bridge || !update || dismissed || status?.status === "ready") return null;
  const busy = status?.status === "downloading" || status?.status === "installing";

  const install = () => {
    setFailure(null);
    bridge.invoke("install_update", {}).catch((err) => {
      console.error("Update failed:", err);
      setStatus(null);
      // Worded as on the Settings page; the backend's text reaches the user unchanged.
      setFailure(`Update failed (${errorDescription(err)})`);
    });
  };
  const later = () => {
    setDismissed(true);
    setFailure(null);
    bridge.invoke("dismiss_update", { version: update.version }).catch((err) => console.error("dismiss_update failed:", err));
  };

  return (
    <div className="update-banner" role="status">
      <span className="update-banner__icon" aria-hidden="true">
        ↑
      </span>
      <span className="update-banner__text">
        <strong>{`LUMRA v${update.version}`}</strong>
        {update.notes ? ` — ${update.notes}` : ""}
      </span>
      {failure !== null && !busy && <span className="update-banner__error">{failure}</span>}
      <span className="update-banner__actions">
        {busy ? (
          <span className="update-banner__status">{busyText(status!)}</span>
        ) : failure !== null ? (
          <>
            <button type="button" className="update-banner__now" onClick={install}>
              Try again
            </button>
            <button type="button" className="update-banner__later" onClick={later}>
              Dismiss
            </button>
          </>
        ) : (
          <>
            <button type="button" className="update-banner__now" onClick={install}>
              Update Now
            </button>
            <button type="button" className="update-banner__later" onClick={later}>
              Later
            </button>
          </>
        )}
      </span>
    </div>
  );
}
