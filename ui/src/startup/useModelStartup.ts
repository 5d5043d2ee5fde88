// Follows the local model's start-up for one visit of the Chat page:
// ready at once, polled start-up stages, or the model download and its
// events. Everything stops when the page goes away, and late answers are
// ignored.
import { useEffect, useState } from "react";

import { inAppWindow, pageBridge } from "../api";
import type { CommandName } from "../api/commands";
import type { DownloadView, StartupView } from "./overlayText";

export const POLL_MS = 700;
export const SLOW_MS = 180_000;
export const LINE_MS = 6000;
export const DOTS_MS = 1200;
export const READY_ASK_MS = 1000;
export const READY_ASKS = 121;
// How long every poll must read "failed" before the overlay says so plainly.
export const GAVE_UP_MS = 10_000;

export interface StartupDeps {
  invoke: (cmd: CommandName, args?: unknown) => Promise<unknown>;
  listen: ((event: string, handler: (payload: unknown) => void) => Promise<() => void>) | null;
}

function defaultDeps(): StartupDeps {
  const bridge = pageBridge();
  return {
    invoke: (cmd, args) => (bridge ? bridge.invoke(cmd, args ?? {}) : Promise.reject("no backend bridge")),
    listen: inAppWindow && bridge ? (event, handler) => bridge.listen(event, (e) => handler(e.payload)) : null,
  };
}

const INITIAL: StartupView = {
  initializing: true,
  status: null,
  download: null,
  slow: false,
  gaveUp: false,
  failure: null,
  line: 0,
  dots: 1,
};

function downloadFromEvent(payload: unknown): DownloadView | null | "complete" | undefined {
  const p = (payload ?? {}) as { status?: unknown; percent?: unknown; speed_bytes_per_sec?: unknown };
  const status = p.status;
  if (status === "Downloading" || status === "Checking") {
    return {
      kind: "progress",
      percent: typeof p.percent === "number" ? p.percent : 0,
      speed: typeof p.speed_bytes_per_sec === "number" ? p.speed_bytes_per_sec : 0,
    };
  }
  if (status === "Complete") return "complete";
  if (typeof status === "object" && status !== null && "Error" in status) {
    const message = (status as { Error?: { message?: unknown } }).Error?.message;
    return { kind: "error", percent: 0, speed: 0, message: typeof message === "string" && message !== "" ? message : "Download failed" };
  }
  return undefined;
}

export function useModelStartup(deps?: StartupDeps): StartupView {
  const [view, setView] = useState<StartupView>(INITIAL);

  useEffect(() => {
    const d = deps ?? defaultDeps();
    let alive = true;
    const timers: ReturnType<typeof setTimeout>[] = [];
    const intervals: ReturnType<typeof setInterval>[] = [];
    let stopListening: (() => void) | null = null;
    let polling = false;
    let pollTimer: ReturnType<typeof setInterval> | undefined;
    let slowTimer: ReturnType<typeof setTimeout> | undefined;
    let failedSince: number | null = null;

    const update = (patch: Partial<StartupView>) => {
      if (alive) setView((v) => ({ ...v, ...patch }));
    };
    const ready = () => {
      clearInterval(pollTimer);
      clearTimeout(slowTimer);
      for (const t of intervals) clearInterval(t);
      update({ initializing: false, slow: false, gaveUp: false });
    };

    const poll = () => {
      d.invoke("model_startup_status").then(
        (answer) => {
          if (!alive) return;
          const a = (answer ?? {}) as { stage?: unknown; server_ready?: unknown; failure?: unknown; will_retry?: unknown };
          const stage = typeof a.stage === "string" ? a.stage : null;
          if (a.server_ready === true) {
            update({ status: stage, failure: null });
            ready();
            return;
          }
          let gaveUp = false;
          if (stage === "failed") {
            failedSince ??= Date.now();
            // The runtime says whether another attempt follows; without
            // that word, a long run of "failed" polls means it gave up.
            gaveUp = typeof a.will_retry === "boolean" ? !a.will_retry : Date.now() - failedSince >= GAVE_UP_MS;
          } else {
            failedSince = null;
          }
          const failure = stage === "failed" && typeof a.failure === "string" && a.failure !== "" ? a.failure : null;
          update({ status: stage, gaveUp, failure });
        },
        () => {},
      );
    };

    const startPolling = () => {
      if (polling) return;
      polling = true;
      poll();
      pollTimer = setInterval(poll, POLL_MS);
      slowTimer = setTimeout(() => update({ slow: true }), SLOW_MS);
    };

    const askReady = (left: number) => {
      d.invoke("is_model_ready").then(
        (answer) => {
          if (!alive) return;
          if (answer === true) ready();
          else if (left > 1) timers.push(setTimeout(() => askReady(left - 1), READY_ASK_MS));
        },
        () => {
          if (alive && left > 1) timers.push(setTimeout(() => askReady(left - 1), READY_ASK_MS));
        },
      );
    };

    intervals.push(
      setInterval(() => {
        if (alive) setView((v) => ({ ...v, line: (v.line + 1) % 3 }));
      }, LINE_MS),
    );
    intervals.push(
      setInterval(() => {
        if (alive) setView((v) => ({ ...v, dots: (v.dots % 3) + 1 }));
      }, DOTS_MS),
    );

    if (d.listen) {
      d.listen("model-download-update", (payload) => {
        if (!alive) return;
        const next = downloadFromEvent(payload);
        if (next === undefined) return;
        if (next === "complete") {
          update({ download: null });
          askReady(READY_ASKS);
        } else {
          update({ download: next });
        }
      }).then(
        (stop) => {
          if (alive) stopListening = stop;
          else stop();
        },
        () => {},
      );
    }

    d.invoke("check_model_exists").then(
      (answer) => {
        if (!alive) return;
        if ((answer as { exists?: unknown } | null)?.exists === false) {
          update({ download: { kind: "progress", percent: 0, speed: 0 } });
          d.invoke("start_model_download").catch((err) => {
            update({
              download: { kind: "error", percent: 0, speed: 0, message: typeof err === "string" ? err : "model download failed" },
            });
          });
          return;
        }
        d.invoke("is_model_ready").then(
          (isReady) => {
            if (!alive) return;
            if (isReady === true) ready();
            else startPolling();
          },
          () => {
            update({ status: "starting" });
            startPolling();
          },
        );
      },
      () => {
        update({ status: "starting" });
        startPolling();
      },
    );

    return () => {
      alive = false;
      clearInterval(pollTimer);
      clearTimeout(slowTimer);
      for (const t of timers) clearTimeout(t);
      for (const t of intervals) clearInterval(t);
      stopListening?.();
    };
    // One run per visit: the checks are not repeated while the page stays.
  }, []);

  return view;
}
