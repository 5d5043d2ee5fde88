// @vitest-environment jsdom
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { beforeEach, describe, expect, it, vi } from "vitest";

import { ToastArea, ToastProvider } from "../components";
import { testBridge } from "../test/fakeBridge";
import { ActiveProjectProvider } from "../services/activeProject";
import { ThemeProvider } from "../services/theme";
import { accuracyColor, dbBarPercent, MAP_COLORS, mapLabel, mapNodes, shownDbPath } from "./model";
import SettingsPage from "./SettingsPage";

const near = (a: number, b: number) => Math.abs(a - b) < 1e-9;

describe("project map", () => {
  const projects = (n: number) => Array.from({ length: n }, (_, i) => ({ id: `p${i}`, name: `Project ${i}` }));

  it("puts two projects at the top and the bottom of the ring", () => {
    const [a, b] = mapNodes(projects(2));
    expect([near(a.x, 140), near(a.y, 20), near(b.x, 140), near(b.y, 140)]).toEqual([true, true, true, true]);
  });

  it("draws six of twelve projects on the first six places of a twelve-place ring", () => {
    const nodes = mapNodes(projects(12));
    expect(nodes).toHaveLength(6);
    nodes.forEach((n, i) => {
      const angle = (2 * Math.PI * i) / 12 - Math.PI / 2;
      expect(near(n.x, 140 + 60 * Math.cos(angle)) && near(n.y, 80 + 60 * Math.sin(angle))).toBe(true);
      expect(n.color).toBe(MAP_COLORS[i]);
    });
    // The third place is a quarter of the way round: level with the centre, to the right.
    expect(near(nodes[3].x, 200) && near(nodes[3].y, 80)).toBe(true);
  });

  it.each([
    ["Twelve chars", "Twelve chars"],
    ["Thirteen char", "Thirteen cha…"],
    ["日本語のプロジェクト名です", "日本語のプロジェクト名で…"],
  ])("labels %j as %j", (name, label) => {
    expect(mapLabel(name)).toBe(label);
  });
});

describe("figures", () => {
  it.each([
    [0.85, "var(--success)"],
    [1, "var(--success)"],
    [0.849, "var(--accent-yellow)"],
    [0.6, "var(--accent-yellow)"],
    [0.59, "var(--error)"],
  ])("accuracy %s is drawn in %s", (rate, color) => {
    expect(accuracyColor(rate)).toBe(color);
  });

  it.each([
    [600 * 1024 * 1024, 100],
    [262_144_000, 50],
    [0, 0],
    [undefined, 0],
  ])("a database of %s bytes fills %s%% of the bar", (size, pct) => {
    expect(dbBarPercent(size)).toBe(pct);
  });

  it.each([
    ["/home/ana/.local/share/LUMRA/lumra.db", "~/.local/share/LUMRA/lumra.db"],
    ["~/.local/share/LUMRA/lumra.db", "~/.local/share/LUMRA/lumra.db"],
    ["/srv/data/LUMRA/lumra.db", "/srv/data/LUMRA/lumra.db"],
    ["", null],
    [undefined, null],
  ])("the database path %j shows as %j", (path, shown) => {
    expect(shownDbPath(path)).toBe(shown);
  });
});

function renderSettings() {
  return render(
    <MemoryRouter initialEntries={["/settings"]}>
      <ThemeProvider>
        <ToastProvider>
          <ActiveProjectProvider>
            <SettingsPage />
          </ActiveProjectProvider>
          <ToastArea />
        </ToastProvider>
      </ThemeProvider>
    </MemoryRouter>,
  );
}

describe("Settings page", () => {
  beforeEach(() => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    testBridge().on("get_projects", () => []);
  });

  it("shows the library's counts, its real path and size", async () => {
    testBridge().on("get_storage_info", () => ({
      db_size: 600 * 1024 * 1024,
      db_size_human: "600.0 MB",
      db_path: "/home/ana/.local/share/LUMRA/lumra.db",
      documents: 3,
      notes: 12,
      chunks: 40,
      conversations: 2,
    }));
    renderSettings();
    fireEvent.click(screen.getByRole("tab", { name: "Vantix" }));
    await waitFor(() => expect(screen.getByTestId("storage-notes").textContent).toContain("12"));
    expect(screen.getByTestId("storage-spreadsheets").textContent).toContain("0");
    expect(screen.getByTestId("db-path").textContent).toBe("~/.local/share/LUMRA/lumra.db");
    expect(screen.getByTestId("db-size").textContent).toBe("600.0 MB");
    expect((screen.getByTestId("db-bar") as HTMLElement).style.width).toBe("100%");
    expect(screen.getByText("~600.0 MB of ~500 MB typical usage")).not.toBeNull();
  });

  it("without storage info: 0 counts, a dash badge, an empty bar, Unable to determine; toasts for app and model info", async () => {
    renderSettings();
    fireEvent.click(screen.getByRole("tab", { name: "Vantix" }));
    await waitFor(() => expect(screen.getByText("Unable to determine")).not.toBeNull());
    expect(screen.getByTestId("storage-documents").textContent).toContain("0");
    expect(screen.getByTestId("db-size").textContent).toBe("—");
    expect((screen.getByTestId("db-bar") as HTMLElement).style.width).toBe("0%");
    expect(screen.getByTestId("tool-accuracy").textContent).toBe("—");
    expect(await screen.findByText("Couldn't load app info")).not.toBeNull();
    expect(screen.getByText("Command get_model_info not found")).not.toBeNull();
  });

  it("tells what is stored truthfully", () => {
    renderSettings();
    expect(screen.getByText("Saved in your local library. Delete sessions from the Session Log.")).not.toBeNull();
    expect(screen.getByText("Saved on this computer. Never uploaded.")).not.toBeNull();
    expect(screen.queryByText(/Cleared on close|your Mac/)).toBeNull();
  });

  it.each<[string, () => unknown, string]>([
    ["no update", () => null, "You're up to date"],
    ["an update", () => ({ version: "0.2.0", notes: null }), "Update v0.2.0 available"],
    ["a failure", () => Promise.reject("Update check failed: timeout"), "Check failed (Update check failed: timeout) — you may be offline"],
  ])("an update check with %s", async (_n, answer, status) => {
    testBridge().on("check_for_updates", answer);
    renderSettings();
    fireEvent.click(screen.getByRole("button", { name: "Check for Updates" }));
    await waitFor(() => expect(screen.getByTestId("update-status").textContent).toBe(status));
    expect(screen.queryByRole("button", { name: /^Install v/ }) !== null).toBe(status.startsWith("Update v"));
  });

  it("a font size click stores and applies it; sharing choices are not kept", async () => {
    renderSettings();
    fireEvent.click(screen.getByRole("button", { name: "Large" }));
    expect(localStorage.getItem("lumra_font_size")).toBe("large");
    expect(document.documentElement.style.fontSize).toBe("18px");
    fireEvent.click(screen.getByRole("switch", { name: "Storage" }));
    expect(screen.getByRole("switch", { name: "Storage" }).getAttribute("aria-checked")).toBe("true");
  });
});
