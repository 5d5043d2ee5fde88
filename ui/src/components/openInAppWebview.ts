// Opens a web link in a window of the application's own. Answers true when
// it took the link over (the caller then suppresses the anchor's own
// navigation).
import { inAppWindow, pageBridge, transport } from "../api";
import type { CommandName } from "../api/commands";

export interface WebviewDeps {
  inAppWindow: boolean;
  transport: "window" | "http" | null;
  invoke: (cmd: CommandName, args: unknown) => Promise<unknown>;
  open: (url: string, target: string, features: string) => unknown;
}

function defaultDeps(): WebviewDeps {
  return {
    inAppWindow,
    transport,
    invoke: (cmd, args) => pageBridge()!.invoke(cmd, args),
    open: (url, target, features) => window.open(url, target, features),
  };
}

export function openInAppWebview(url: string, deps: WebviewDeps = defaultDeps()): boolean {
  if (!deps.inAppWindow || !/^https?:\/\//i.test(url)) return false;
  // The loopback bridge has no windows of its own: a browser tab stands in.
  if (deps.transport === "http") {
    deps.open(url, "_blank", "noopener,noreferrer");
    return true;
  }
  deps.invoke("open_webview_url", { url }).catch((err) => {
    console.error("Failed to open in-app webview:", err);
    deps.open(url, "_blank", "noopener,noreferrer");
  });
  return true;
}
