// @vitest-environment jsdom
import { fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";

import { todayIso, type ProjectTask } from "../../reminders/projectTasks";
import { TasksTab } from "../TasksTab";

let latest: ProjectTask[] = [];
function Harness({ initial }: { initial: ProjectTask[] }) {
  const [tasks, setTasks] = useState(initial);
  return <TasksTab tasks={tasks} ready onChange={(next) => { latest = next; setTasks(next); }} />;
}
const cell = (iso: string) => document.querySelector(`.projects-calendar__cell[data-date="${iso}"]`) as HTMLElement;
const upcoming = () => document.querySelector(".projects-upcoming")?.textContent ?? "";
const task = (id: string, extra: Partial<ProjectTask> = {}): ProjectTask => ({ id, text: id, done: false, source: "Manual", priority: "medium", ...extra });

afterEach(() => {
  vi.useRealTimers();
  latest = [];
});

describe("tasks tab", () => {
  it("adds nothing for spaces; adds a dated task and clears the fields", () => {
    render(<Harness initial={[]} />);
    const text = screen.getByPlaceholderText("Add a task...");
    fireEvent.change(text, { target: { value: "   " } });
    expect(screen.getByRole("button", { name: "Add" })).toHaveProperty("disabled", true);
    fireEvent.keyDown(text, { key: "Enter" });
    expect(latest).toEqual([]);
    fireEvent.change(text, { target: { value: " Draft " } });
    fireEvent.change(screen.getByLabelText("Deadline (optional)"), { target: { value: "2030-01-02" } });
    fireEvent.keyDown(text, { key: "Enter" });
    expect(latest).toMatchObject([{ text: "Draft", source: "Manual", priority: "medium", deadline: "2030-01-02", done: false }]);
    expect((text as HTMLInputElement).value).toBe("");
    expect((screen.getByLabelText("Deadline (optional)") as HTMLInputElement).value).toBe("");
  });

  it("marks today's task in its button, the upcoming list and the highlighted cell", () => {
    const today = todayIso();
    render(<Harness initial={[task("Due now", { deadline: today })]} />);
    expect(screen.getByTitle("Edit deadline").className).toContain("projects-task__deadline--today");
    expect(upcoming()).toContain("Today");
    expect(cell(today).className).toContain("projects-calendar__cell--today");
    expect(within(cell(today)).getByText("Due now")).toBeTruthy();
  });

  it("shows two chips and +1 for three tasks on a day", () => {
    const d = todayIso();
    render(<Harness initial={[task("a", { deadline: d }), task("b", { deadline: d }), task("c", { deadline: d })]} />);
    expect(cell(d).querySelectorAll(".projects-calendar__chip")).toHaveLength(2);
    expect(within(cell(d)).getByText("+1")).toBeTruthy();
  });

  it("a ticked task leaves Upcoming but stays struck through on its day", () => {
    const d = todayIso();
    render(<Harness initial={[task("Send", { deadline: d })]} />);
    fireEvent.click(screen.getByRole("checkbox", { name: "Send" }));
    expect(latest[0].done).toBe(true);
    expect(upcoming()).toBe("");
    expect(screen.getByText("No upcoming deadlines. Add dates in the Tasks tab.")).toBeTruthy();
    expect(cell(d).querySelector(".projects-calendar__chip--done")?.textContent).toBe("Send");
  });

  it("puts a Milestone under AI Generated with its source and badge", () => {
    render(<Harness initial={[task("Draft due", { source: "Milestone", priority: "high" }), task("Mine")]} />);
    const ai = screen.getByRole("region", { name: "AI Generated" });
    expect(within(ai).getByText("Draft due")).toBeTruthy();
    expect(within(ai).getByText("Milestone")).toBeTruthy();
    expect(within(ai).getAllByText("AI").length).toBeGreaterThanOrEqual(2);
    expect(within(screen.getByRole("region", { name: "Manual" })).queryByText("Draft due")).toBeNull();
  });

  it("clearing the date field removes the deadline key", () => {
    render(<Harness initial={[task("Dated", { deadline: "2030-05-05" })]} />);
    fireEvent.click(screen.getByTitle("Edit deadline"));
    fireEvent.change(screen.getByLabelText("Deadline"), { target: { value: "" } });
    expect("deadline" in latest[0]).toBe(false);
  });

  it("the clear button removes the deadline without ticking the task", () => {
    render(<Harness initial={[task("Dated", { deadline: "2030-05-05" })]} />);
    fireEvent.click(screen.getByTitle("Edit deadline"));
    fireEvent.click(screen.getByTitle("Clear deadline"));
    expect(latest).toEqual([{ id: "Dated", text: "Dated", done: false, source: "Manual", priority: "medium" }]);
    expect(screen.getByTitle("Set deadline")).toBeTruthy();
  });

  it("next month, then Today, comes back to the current month", () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 2, 10, 12));
    render(<Harness initial={[task("Review", { deadline: "2026-03-07" })]} />);
    expect(screen.getByRole("heading", { name: "March 2026" })).toBeTruthy();
    expect(within(cell("2026-03-07")).getByText("Review")).toBeTruthy();
    expect(screen.getByTitle("Edit deadline").textContent).toBe("Mar 7");
    fireEvent.click(screen.getByRole("button", { name: "Next month" }));
    expect(screen.getByRole("heading", { name: "April 2026" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Today" }));
    expect(screen.getByRole("heading", { name: "March 2026" })).toBeTruthy();
  });

  it("takes no change while the list has not loaded", () => {
    const onChange = vi.fn();
    render(<TasksTab tasks={[task("a")]} ready={false} onChange={onChange} />);
    fireEvent.click(screen.getByText("a"));
    expect(onChange).not.toHaveBeenCalled();
  });
});
