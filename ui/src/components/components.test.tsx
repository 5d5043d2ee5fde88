// @vitest-environment jsdom
import { act, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { ConfirmDialog } from "./ConfirmDialog";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "./DropdownMenu";
import { Switch } from "./Switch";
import { ToastArea, ToastProvider, useErrorToast, useToast } from "./toast";

function Reporter({ error }: { error: unknown }) {
  const { report } = useErrorToast();
  return <button onClick={() => report("Couldn't load app info", error)}>report</button>;
}

function withToasts(ui: React.ReactNode) {
  return render(
    <ToastProvider>
      {ui}
      <ToastArea />
    </ToastProvider>,
  );
}

describe("error toast", () => {
  afterEach(() => vi.useRealTimers());

  it.each<[string, unknown, string]>([
    ["a text", "Command get_app_info not found", "Command get_app_info not found"],
    ["an error", new Error("boom"), "boom"],
    ["anything else", { code: 7 }, "Unknown error"],
  ])("shows %s for 6 s in the error style and logs it", (_n, error, description) => {
    vi.useFakeTimers();
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    withToasts(<Reporter error={error} />);
    fireEvent.click(screen.getByText("report"));
    const card = screen.getByRole("alert");
    expect(card.className).toContain("ds-toast--destructive");
    expect(card.textContent).toContain(description);
    expect(log).toHaveBeenCalledWith("Couldn't load app info:", error);
    act(() => void vi.advanceTimersByTime(5999));
    expect(screen.queryByRole("alert")).not.toBeNull();
    act(() => void vi.advanceTimersByTime(1));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it("a duration of 0 waits the default 5 s; newest shows last; the close control removes one", () => {
    vi.useFakeTimers();
    function Many() {
      const { toast } = useToast();
      return <button onClick={() => (toast({ title: "first", duration: 0 }), toast({ title: "second" }))}>go</button>;
    }
    withToasts(<Many />);
    fireEvent.click(screen.getByText("go"));
    expect(screen.getAllByRole("status").map((c) => c.textContent)).toEqual(["first", "second"]);
    fireEvent.click(screen.getAllByRole("button", { name: "Close" })[1]);
    expect(screen.getAllByRole("status").map((c) => c.textContent)).toEqual(["first"]);
    act(() => void vi.advanceTimersByTime(5000));
    expect(screen.queryAllByRole("status")).toEqual([]);
  });

  it("useToast outside its provider throws the documented text", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    function Bare() {
      useToast();
      return null;
    }
    expect(() => render(<Bare />)).toThrow("useToast must be used within a ToastProvider");
  });
});

describe("ConfirmDialog", () => {
  it("never closes itself: confirm calls only onConfirm and the dialog stays; cancel and Escape call onCancel", () => {
    const onConfirm = vi.fn();
    const onCancel = vi.fn();
    render(<ConfirmDialog open title="Delete note" message={"Really?\nIt goes for good."} onConfirm={onConfirm} onCancel={onCancel} />);
    const confirm = screen.getByRole("button", { name: "Delete" });
    fireEvent.click(confirm);
    expect(onConfirm).toHaveBeenCalledTimes(1);
    expect(onCancel).not.toHaveBeenCalled();
    expect(screen.getByRole("dialog")).not.toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(onCancel).toHaveBeenCalledTimes(3);
    expect(onConfirm).toHaveBeenCalledTimes(1);
  });

  it("opens with the focus on Cancel, so an Enter pressed at once cancels rather than deletes", async () => {
    const onConfirm = vi.fn();
    const onCancel = vi.fn();
    render(<ConfirmDialog open title="Delete note?" message="It goes for good." onConfirm={onConfirm} onCancel={onCancel} />);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Cancel" }));
    await userEvent.keyboard("{Enter}");
    expect(onCancel).toHaveBeenCalledTimes(1);
    expect(onConfirm).not.toHaveBeenCalled();
  });
});

describe("DropdownMenu", () => {
  it("while open, leaves the rest of the page visible to assistive technology, its controls reachable", async () => {
    render(
      <div>
        <button type="button">Page control</button>
        <DropdownMenu>
          <DropdownMenuTrigger>Select project</DropdownMenuTrigger>
          <DropdownMenuContent>
            <DropdownMenuItem>Thesis</DropdownMenuItem>
          </DropdownMenuContent>
        </DropdownMenu>
      </div>,
    );
    const trigger = screen.getByRole("button", { name: "Select project" });
    trigger.focus();
    await userEvent.keyboard("{Enter}");
    await screen.findByRole("menuitem", { name: "Thesis" });
    expect(document.querySelectorAll('[aria-hidden="true"]')).toHaveLength(0);
    expect(screen.getByRole("button", { name: "Page control" })).toBeTruthy();
  });
});

describe("Switch", () => {
  it("shows its on state whenever checked is true, also before any interaction, and reports clicks", () => {
    const seen: boolean[] = [];
    function Host() {
      const [on, setOn] = useState(true);
      return <Switch aria-label="Auto-check" checked={on} onCheckedChange={(v) => (seen.push(v), setOn(v))} />;
    }
    render(<Host />);
    const sw = screen.getByRole("switch", { name: "Auto-check" });
    expect(sw.getAttribute("data-state")).toBe("checked");
    expect(sw.getAttribute("aria-checked")).toBe("true");
    fireEvent.click(sw);
    expect(seen).toEqual([false]);
    expect(sw.getAttribute("data-state")).toBe("unchecked");
  });
});
