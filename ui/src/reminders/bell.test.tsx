// @vitest-environment jsdom
import { fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { beforeEach, describe, expect, it } from "vitest";

import { testBridge } from "../test/fakeBridge";
import { ActiveProjectProvider } from "../services/activeProject";
import { todayIso } from "./projectTasks";
import { RemindersBell } from "./RemindersBell";

function Where() {
  const { pathname, search } = useLocation();
  return <output data-testid="where">{pathname + search}</output>;
}

const project = (id: string, name: string) => ({ id, name, description: "", domain: "", created_at: "", updated_at: "" });

function setup(tasks: Record<string, unknown[]>) {
  const bridge = testBridge();
  bridge.on("get_projects", () => [project("p 1", "Thesis"), project("p2", "Garden")]);
  bridge.on("get_project_tasks", (a) => tasks[a.scopeId as string] ?? []);
  render(
    <MemoryRouter>
      <ActiveProjectProvider>
        <button type="button">Elsewhere on the page</button>
        <RemindersBell />
        <Where />
      </ActiveProjectProvider>
    </MemoryRouter>,
  );
}

function openMenu() {
  const bell = screen.getByTitle("Reminders");
  bell.focus();
  fireEvent.keyDown(bell, { key: "Enter" });
}

describe("reminders bell", () => {
  beforeEach(() => localStorage.clear());

  it("counts one due task, lists it and opens its project", async () => {
    setup({ "p 1": [{ id: "t1", text: "Send the draft", deadline: todayIso() }, { id: "t2", text: "Later", deadline: "2999-01-01" }] });
    const bell = await screen.findByRole("button", { name: "Reminders — 1 task due" });
    expect(bell.textContent).toBe("1");
    openMenu();
    const row = await screen.findByRole("menuitem");
    expect(row.textContent).toBe("TodaySend the draftThesis");
    fireEvent.click(row);
    await waitFor(() => expect(screen.getByTestId("where").textContent).toBe("/projects?project=p%201"));
  });

  it("shows 9+ above nine, ten rows and the rest as a count", async () => {
    const many = Array.from({ length: 12 }, (_, i) => ({ id: `t${i}`, text: `task ${i}`, deadline: "2000-01-01" }));
    setup({ p2: many });
    const bell = await screen.findByRole("button", { name: "Reminders — 12 tasks due" });
    expect(bell.textContent).toBe("9+");
    openMenu();
    await waitFor(() => expect(screen.getAllByRole("menuitem")).toHaveLength(10));
    expect(screen.getByText("+2 more")).not.toBeNull();
    expect(screen.getAllByText("Overdue")).toHaveLength(10);
  });

  it("while open, hides nothing of the page from assistive technology", async () => {
    setup({});
    await screen.findByRole("button", { name: "Reminders — 0 tasks due" });
    openMenu();
    await screen.findByRole("menu");
    expect(document.querySelectorAll('[aria-hidden="true"]:not(svg):not([class*="badge"])')).toHaveLength(0);
    expect(screen.getByRole("button", { name: "Elsewhere on the page" })).toBeTruthy();
  });

  it("with nothing due reads 0 tasks and says so in the menu", async () => {
    setup({});
    await screen.findByRole("button", { name: "Reminders — 0 tasks due" });
    openMenu();
    expect(await screen.findByText("Nothing due. Deadlines you set in a scope's Tasks tab show up here.")).not.toBeNull();
  });
});
