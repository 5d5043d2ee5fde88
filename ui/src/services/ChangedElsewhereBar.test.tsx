// @vitest-environment jsdom
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";

import { ChangedElsewhereBar } from "./ChangedElsewhereBar";

function deferred() {
  let settle!: { resolve: () => void; reject: (e: unknown) => void };
  const promise = new Promise<void>((resolve, reject) => (settle = { resolve, reject }));
  return { promise, ...settle };
}

describe("ChangedElsewhereBar", () => {
  it("holds both choices while one runs, and shows the backend's text when it fails so the user can choose again", async () => {
    const reload = deferred();
    const keep = vi.fn();
    render(
      <ChangedElsewhereBar reload={{ label: "Reload", run: () => reload.promise }} keepMine={{ label: "Keep mine", run: keep }}>
        Your text is kept.
      </ChangedElsewhereBar>,
    );
    expect(screen.getByRole("alert").textContent).toContain("Changed elsewhere. Your text is kept.");
    fireEvent.click(screen.getByRole("button", { name: "Reload" }));
    await waitFor(() => expect(screen.getByRole("button", { name: "Keep mine" })).toHaveProperty("disabled", true));
    reload.reject("Failed to create a copy: disk full");
    await screen.findByText("Failed to create a copy: disk full");
    expect(screen.getByRole("button", { name: "Keep mine" })).toHaveProperty("disabled", false);
    fireEvent.click(screen.getByRole("button", { name: "Keep mine" }));
    await waitFor(() => expect(screen.queryByText("Failed to create a copy: disk full")).toBeNull());
    expect(keep).toHaveBeenCalledTimes(1);
  });
});
