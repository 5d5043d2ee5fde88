// @vitest-environment jsdom
// The sidebar's tooltips mount at the first pointer or focus in the sidebar.
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { describe, expect, it, vi } from "vitest";

import { Sidebar } from "./Sidebar";
import { ThemeProvider } from "../services/theme";

function renderSidebar() {
  const onNavReset = vi.fn();
  render(
    <MemoryRouter initialEntries={["/chat"]}>
      <ThemeProvider>
        <Sidebar onNavReset={onNavReset} />
      </ThemeProvider>
    </MemoryRouter>,
  );
  return onNavReset;
}

// A button inside its tooltip carries the tooltip's state.
const withTooltips = () => screen.getAllByRole("button").filter((b) => b.hasAttribute("data-state")).length;

describe("sidebar tooltips", () => {
  it("are not mounted until the pointer enters; then every item has one and the hovered item's click still lands", () => {
    renderSidebar();
    expect(screen.getAllByRole("button")).toHaveLength(8);
    expect(withTooltips()).toBe(0);
    const notes = screen.getByRole("button", { name: "Notes" });
    fireEvent.pointerOver(notes);
    expect(withTooltips()).toBe(8);
    // The button under the pointer was swapped at once, before the click.
    const swapped = screen.getByRole("button", { name: "Notes" });
    expect(swapped).not.toBe(notes);
    fireEvent.click(swapped);
    expect(swapped.getAttribute("aria-current")).toBe("page");
  });

  it("focus moved in by the keyboard stays on its item, whose tooltip shows", async () => {
    // The open tooltip measures itself; jsdom has no ResizeObserver.
    vi.stubGlobal("ResizeObserver", class { observe() {} unobserve() {} disconnect() {} });
    renderSidebar();
    act(() => screen.getByRole("button", { name: "Documents" }).focus());
    expect(withTooltips()).toBe(8);
    const documents = screen.getByRole("button", { name: "Documents" });
    expect(document.activeElement).toBe(documents);
    await waitFor(() => expect(screen.getByRole("tooltip").textContent).toBe("Documents"));
    vi.unstubAllGlobals();
  });
});
