// Interface tests in jsdom run as inside the application window: a fake
// bridge object is on the page before the api layer loads.
import { afterEach } from "vitest";

import { createFakeBridge } from "./fakeBridge";

if (typeof window !== "undefined") {
  const bridge = createFakeBridge();
  window.__TEST_BRIDGE__ = bridge;
  Object.defineProperty(window, "__LUMRA_IPC__", { value: bridge, configurable: true });
  const { cleanup, configure } = await import("@testing-library/react");
  // Lazy pages load slower when the whole suite runs at once, beside the
  // browser journeys: seconds on a busy machine.
  configure({ asyncUtilTimeout: 15000 });
  afterEach(() => {
    cleanup();
    bridge.reset();
    try {
      window.localStorage.clear();
    } catch {
      // A test may have replaced the storage.
    }
  });
}
