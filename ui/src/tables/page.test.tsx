// @vitest-environment jsdom
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { beforeEach, describe, expect, it } from "vitest";

import { ChatProvider } from "../chat/ChatProvider";
import { ToastProvider } from "../components";
import { ActiveProjectProvider } from "../shell/activeProject";
import { ShellChatProvider } from "../shell/shellChat";
import { ThemeProvider } from "../shell/theme";
import { testBridge } from "../test/fakeBridge";
import TablesPage from "./TablesPage";

const good = (id: string, title: string) => ({
  id,
  title,
  data: { title, sheets: [{ id: `${id}-s`, name: "Sheet 1", cells: { A1: { raw: "1" } } }] },
  updated_at: "2026-01-05T10:00:00Z",
});

function page(path = "/tables") {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <ThemeProvider>
        <ToastProvider>
          <ChatProvider>
            <ActiveProjectProvider>
              <ShellChatProvider>
                <TablesPage />
              </ShellChatProvider>
            </ActiveProjectProvider>
          </ChatProvider>
        </ToastProvider>
      </ThemeProvider>
    </MemoryRouter>,
  );
}

describe("tables library", () => {
  beforeEach(() => {
    testBridge().reset();
    testBridge().on("get_projects", () => []);
  });

  it("lists an unreadable record beside the good ones and sends nothing to it", async () => {
    testBridge().on("get_spreadsheets", () => [good("a", "Alpha"), { id: "b", title: "Broken", data: "{oops" }, good("c", "Gamma")]);
    page();
    await screen.findByText("Alpha");
    expect(screen.getByText("Gamma")).toBeTruthy();
    expect(screen.getByText("Unreadable")).toBeTruthy();
    expect(screen.getByText("Broken")).toBeTruthy();
    expect(screen.queryByText("No spreadsheets yet")).toBeNull();
    expect(testBridge().callsOf("update_spreadsheet_cmd")).toEqual([]);
  });

  it("a failed delete puts the entry back where it was and shows the error", async () => {
    testBridge().on("get_spreadsheets", () => [good("a", "Alpha"), good("b", "Beta")]);
    testBridge().on("delete_spreadsheet_cmd", () => {
      throw "store is busy";
    });
    page();
    fireEvent.click(await screen.findByRole("button", { name: "Delete Alpha" }));
    expect(screen.getByText('"Alpha" will be permanently deleted. This cannot be undone.')).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    await screen.findByText(/store is busy/);
    const titles = [...document.querySelectorAll(".tables-entry__title")].map((e) => e.textContent);
    expect(titles).toEqual(["Alpha", "Beta"]);
  });

  it("a save that fails shows Not saved with the error, and creates nothing in its place", async () => {
    testBridge().on("get_spreadsheets", () => [good("a", "Alpha")]);
    testBridge().on("update_spreadsheet_cmd", () => {
      throw "Spreadsheet not found";
    });
    page("/tables?sheet=a");
    const title = (await screen.findByLabelText("Title")) as HTMLInputElement;
    expect(title.value).toBe("Alpha");
    expect(screen.getByRole("status", { name: "Save state" }).textContent).toBe("Saved");
    fireEvent.change(title, { target: { value: "Alpha 2" } });
    await waitFor(() => expect(screen.getByRole("status", { name: "Save state" }).textContent).toBe("Not savedSpreadsheet not found"));
    expect(testBridge().callsOf("create_spreadsheet_cmd")).toEqual([]);
  });

  it("a new table is created once however many changes follow, then updated under the new id", async () => {
    testBridge().on("get_spreadsheets", () => []);
    let answer: (v: { id: string }) => void = () => {};
    testBridge().on("create_spreadsheet_cmd", () => new Promise((r) => (answer = r)));
    testBridge().on("update_spreadsheet_cmd", () => ({}));
    page();
    await screen.findByText("No spreadsheets yet");
    fireEvent.click(screen.getByRole("button", { name: "+ New Table" }));
    const title = (await screen.findByLabelText("Title")) as HTMLInputElement;
    await waitFor(() => expect(testBridge().callsOf("create_spreadsheet_cmd")).toHaveLength(1));
    fireEvent.change(title, { target: { value: "Q" } });
    fireEvent.change(title, { target: { value: "Q3" } });
    await waitFor(() => expect(screen.getByRole("status", { name: "Save state" }).textContent).toBe("Saving…"));
    answer({ id: "rec-1" });
    await waitFor(() => expect(screen.getByRole("status", { name: "Save state" }).textContent).toBe("Saved"));
    expect(testBridge().callsOf("create_spreadsheet_cmd")).toHaveLength(1);
    const updates = testBridge().callsOf("update_spreadsheet_cmd");
    expect(updates.map((u) => [u.id, u.title])).toEqual([["rec-1", "Q3"]]);
  });
});
