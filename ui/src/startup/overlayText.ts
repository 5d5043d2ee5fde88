// What the model start-up overlay says, from its state.

export interface DownloadView {
  kind: "progress" | "error";
  percent: number;
  speed: number;
  message?: string;
}

export interface StartupView {
  initializing: boolean;
  status: string | null;
  download: DownloadView | null;
  slow: boolean;
  // The runtime gave up: it said no attempt follows (or, from a runtime
  // that does not say, every poll for a while has read "failed").
  gaveUp: boolean;
  // Why the latest start failed, as the runtime put it; shown as text.
  failure: string | null;
  line: number;
  dots: number;
}

export const ROTATING_LINES = [
  "One moment, while your local servers initiate",
  "Validating privacy settings",
  "Preparing your secure environment",
];

export const GAVE_UP_TEXT = "Your local model could not start. Everything else in LUMRA works normally — relaunch LUMRA to try again.";
export const SLOW_TEXT = "Still bringing your model up — it's taking a while on this machine. Chat unlocks the moment it's ready.";

// How the backend's answer begins when there is no address to download the
// model from: the rest says what the user can do, so it is shown as it
// stands, with no word about the connection.
export const NO_DOWNLOAD_ADDRESS = "No model download address is set.";

export function speedText(bytesPerSecond: number): string {
  return `${(bytesPerSecond / 1_048_576).toFixed(1)} MB/s`;
}

// The line under the heading: why the model did not start, while the
// stage reads "failed".
export function overlayDetail(view: StartupView): string | null {
  if (view.download || view.status !== "failed") return null;
  return view.failure;
}

// The heading and whether the dots follow it.
export function overlayHeading(view: StartupView): { text: string; dots: boolean } {
  if (view.gaveUp) return { text: GAVE_UP_TEXT, dots: false };
  if (view.slow) return { text: SLOW_TEXT, dots: false };
  const d = view.download;
  if (d?.kind === "error" && d.message?.startsWith(NO_DOWNLOAD_ADDRESS)) return { text: d.message, dots: false };
  if (d?.kind === "error") return { text: `Model download failed — ${d.message}. Check your connection and relaunch LUMRA.`, dots: false };
  if (d?.kind === "progress") {
    const speed = d.speed > 0 ? ` · ${speedText(d.speed)}` : "";
    return { text: `Downloading your local model… ${d.percent}%${speed}`, dots: false };
  }
  switch (view.status) {
    case null:
      return { text: "Preparing your secure environment", dots: true };
    case "loading":
      return { text: "Waking up your local AI — this takes a little while after a restart", dots: true };
    case "failed":
      return { text: "Your AI needs another moment — we're retrying. Everything else in LUMRA works normally", dots: true };
    case "ready":
      return { text: "Ready", dots: true };
    default:
      return { text: ROTATING_LINES[view.line % ROTATING_LINES.length], dots: true };
  }
}
