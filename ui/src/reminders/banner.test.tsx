// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

import { createFakeBridge } from "../test/fakeBridge";
import { UpdateBanner } from "./UpdateBanner";

function setup(pending: unknown = null) {
  const bridge = createFakeBridge();
  bridge.on("get_pending_update", () => pending);
  bridge.on("dismiss_update", () => Promise.reject("store write failed"));
  render(<UpdateBanner bridge={bridge} />);
  return bridge;
}
const banner = () => screen.queryByRole("status");

describe("update banner", () => {
  it("is hidden without an update and offers the pending one", async () => {
    const none = setup();
    await waitFor(() => expect(none.callsOf("get_pending_update")).toHaveLength(1));
    expect(banner()).toBeNull();
  });

  it("walks offered → downloading → installing → ready, with the percent the backend reports", async () => {
    const bridge = setup({ version: "0.2.0", notes: "Faster start" });
    await waitFor(() => expect(banner()?.textContent).toContain("LUMRA v0.2.0 — Faster start"));
    expect(screen.getByRole("button", { name: "Update Now" })).not.toBeNull();
    const steps: [unknown, string | null][] = [
      [{ status: "downloading", message: "Downloading update..." }, "Downloading update..."],
      [{ status: "downloading", message: "Downloading update...", percent: 5 }, "Downloading… 5%"],
      [{ status: "downloading", message: "Downloading update...", percent: 99 }, "Downloading… 99%"],
      [{ status: "installing", message: "Installing update..." }, "Installing update..."],
      [{ status: "installing", message: "" }, "Working…"],
    ];
    for (const [payload, text] of steps) {
      act(() => bridge.emit("update-status", payload));
      expect(banner()!.textContent).toContain(text);
      expect(screen.queryByRole("button", { name: "Update Now" })).toBeNull();
    }
    act(() => bridge.emit("update-status", { status: "ready", message: "Update installed — restarting..." }));
    expect(banner()).toBeNull();
  });

  it.each<[string, unknown, string]>([
    ["a refused download", "Download request failed with status: 403", "Update failed (Download request failed with status: 403)"],
    ["a package that fails its signature check", "Update install failed: signature mismatch", "Update failed (Update install failed: signature mismatch)"],
    ["a failure without a text", { code: 7 }, "Update failed (Unknown error)"],
  ])("%s stays in view with its text; Try again installs again and Dismiss hides it", async (_n, error, text) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const bridge = setup({ version: "0.2.0", notes: null });
    bridge.on("install_update", () => Promise.reject(error));
    await waitFor(() => expect(banner()).not.toBeNull());
    expect(banner()!.textContent).not.toContain(" — ");
    fireEvent.click(screen.getByRole("button", { name: "Update Now" }));
    act(() => bridge.emit("update-status", { status: "downloading", message: "Downloading update..." }));
    await waitFor(() => expect(banner()!.textContent).toContain(text));
    expect(console.error).toHaveBeenCalledWith("Update failed:", error);
    expect(screen.queryByRole("button", { name: "Update Now" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(banner()!.textContent).not.toContain("Update failed");
    await waitFor(() => expect(bridge.callsOf("install_update")).toHaveLength(2));
    await waitFor(() => expect(banner()!.textContent).toContain(text));
    fireEvent.click(screen.getByRole("button", { name: "Dismiss" }));
    expect(banner()).toBeNull();
    expect(bridge.callsOf("dismiss_update")).toEqual([{ version: "0.2.0" }]);
  });

  it("Later hides it at once even when dismiss_update fails; a new announcement shows it again", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const bridge = setup({ version: "0.2.0", notes: null });
    await waitFor(() => expect(banner()).not.toBeNull());
    fireEvent.click(screen.getByRole("button", { name: "Later" }));
    expect(banner()).toBeNull();
    expect(bridge.callsOf("dismiss_update")).toEqual([{ version: "0.2.0" }]);
    await waitFor(() => expect(console.error).toHaveBeenCalledWith("dismiss_update failed:", "store write failed"));
    act(() => bridge.emit("update-available", { version: "0.2.1", notes: null }));
    expect(banner()!.textContent).toContain("LUMRA v0.2.1");
  });

  it("stops listening when it unmounts", async () => {
    const bridge = createFakeBridge();
    bridge.on("get_pending_update", () => null);
    const view = render(<UpdateBanner bridge={bridge} />);
    await waitFor(() => expect(bridge.listenerCount("update-status")).toBe(1));
    view.unmount();
    await waitFor(() => expect(bridge.listenerCount("update-status") + bridge.listenerCount("update-available")).toBe(0));
  });
});
