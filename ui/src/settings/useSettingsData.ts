// Everything the Settings page loads when it is shown; system health is
// refreshed every 15 s until the page goes away.
import { useEffect, useState } from "react";

import { callBackend } from "../api";
import { useErrorToast } from "../components";
import { toToolStats, type StorageInfo, type SystemHealth, type ToolStats } from "./model";

export const HEALTH_REFRESH_MS = 15_000;

export interface ModelInfo {
  name: string;
  status: string;
  memory: string;
  speed: string;
}

export interface SettingsData {
  modelInfo: ModelInfo;
  appInfo: { version: string; platform: string };
  autoUpdate: boolean;
  setAutoUpdate: (on: boolean) => void;
  health: SystemHealth | null;
  toolStats: ToolStats | null;
  storage: StorageInfo | null;
  storageLoading: boolean;
}

const textOr = (v: unknown, fallback: string) => (typeof v === "string" && v !== "" ? v : fallback);

export function useSettingsData(): SettingsData {
  const { report } = useErrorToast();
  const [modelInfo, setModelInfo] = useState<ModelInfo>({ name: "LUMRA VX", status: "loaded", memory: "—", speed: "—" });
  const [appInfo, setAppInfo] = useState({ version: "—", platform: "—" });
  const [autoUpdate, setAutoUpdateState] = useState(true);
  const [health, setHealth] = useState<SystemHealth | null>(null);
  const [toolStats, setToolStats] = useState<ToolStats | null>(null);
  const [storage, setStorage] = useState<StorageInfo | null>(null);
  const [storageLoading, setStorageLoading] = useState(true);

  useEffect(() => {
    let alive = true;
    const guard =
      <T,>(fn: (v: T) => void) =>
      (v: T) => {
        if (alive) fn(v);
      };
    callBackend<Record<string, unknown>>("get_app_info").then(
      guard((a) => setAppInfo({ version: textOr(a?.version, "—"), platform: textOr(a?.platform, "—") })),
      guard((err) => report("Couldn't load app info", err)),
    );
    callBackend("get_auto_update").then(
      guard((on) => {
        if (typeof on === "boolean") setAutoUpdateState(on);
      }),
      () => {},
    );
    callBackend<Record<string, unknown>>("get_model_info").then(
      guard((m) =>
        setModelInfo({
          name: textOr(m?.name, "LUMRA VX"),
          status: textOr(m?.status, "loaded"),
          memory: textOr(m?.memory, "—"),
          speed: textOr(m?.speed, "—"),
        }),
      ),
      guard((err) => report("Couldn't load model info", err)),
    );
    callBackend<StorageInfo>("get_storage_info")
      .then(
        guard((s) => setStorage(typeof s === "object" && s !== null ? s : null)),
        () => {},
      )
      .finally(() => {
        if (alive) setStorageLoading(false);
      });
    callBackend("get_tool_audit_stats").then(guard((a) => setToolStats(toToolStats(a))), () => {});
    const refreshHealth = () =>
      callBackend<SystemHealth>("get_system_health").then(
        guard((h) => {
          if (typeof h === "object" && h !== null) setHealth(h);
        }),
        () => {},
      );
    void refreshHealth();
    const timer = setInterval(refreshHealth, HEALTH_REFRESH_MS);
    return () => {
      alive = false;
      clearInterval(timer);
    };
  }, [report]);

  const setAutoUpdate = (on: boolean) => {
    setAutoUpdateState(on);
    callBackend("set_auto_update", { enabled: on }).catch(() => {});
  };

  return { modelInfo, appInfo, autoUpdate, setAutoUpdate, health, toolStats, storage, storageLoading };
}
