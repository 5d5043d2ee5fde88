// @vitest-environment jsdom
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { describe, expect, it } from "vitest";

import { ToastArea, ToastProvider } from "../../components/toast";
import { ActiveProjectProvider, useActiveProject } from "../../services/activeProject";
import { testBridge } from "../../test/fakeBridge";
import ProjectsPage from "../ProjectsPage";

const scope = (id: string, name: string, extra: Record<string, unknown> = {}) => ({ id, name, description: "", domain: "", created_at: "2026-03-01T00:00:00Z", updated_at: "", ...extra });

function Where() {
  const { pathname, search } = useLocation();
  const { activeProject } = useActiveProject();
  return <output data-testid="where">{`${pathname}${search}|${activeProject?.id ?? ""}`}</output>;
}

function setup(route = "/projects", opts: { scopes?: ReturnType<typeof scope>[]; failTasks?: boolean; attachments?: unknown } = {}) {
  const bridge = testBridge();
  const scopes = opts.scopes ?? [scope("p1", "Thesis", { domain: "Research", model_context: "not json at all" })];
  bridge.on("get_projects", () => scopes);
  bridge.on("get_project_tasks", () => {
    if (opts.failTasks) throw "database is locked";
    return [];
  });
  bridge.on("save_project_tasks", () => null);
  bridge.on("kv_get", () => opts.attachments ?? null);
  bridge.on("kv_set", () => null);
  bridge.on("get_notes", () => []);
  bridge.on("get_spreadsheets", () => []);
  bridge.on("get_documents", () =>
    ["diagram", "diagram", "chart", "document", "research_paper", "text"].map((doc_type, i) => ({ id: `d${i}`, title: `Doc ${i}`, doc_type, status: "draft", updated_at: "" })),
  );
  bridge.on("create_project", (a) => scope("new1", a.name as string, { domain: a.domain }));
  bridge.on("update_project", (a) => scope(a.id as string, "Made", { model_context: a.modelContext }));
  bridge.on("delete_project", () => null);
  render(
    <MemoryRouter initialEntries={[route]}>
      <ToastProvider>
        <ActiveProjectProvider>
          <ProjectsPage />
          <Where />
          <ToastArea />
        </ActiveProjectProvider>
      </ToastProvider>
    </MemoryRouter>,
  );
  return bridge;
}

describe("projects page", () => {
  it("opens the project named in the address, makes it active and leaves /projects", async () => {
    setup("/projects?project=p1");
    await waitFor(() => expect(screen.getByTestId("where").textContent).toBe("/projects|p1"));
    expect(await screen.findByRole("button", { name: "Back" })).toBeTruthy();
  });

  it("shows dashes for a profile that is not JSON, and splits documents from graphics", async () => {
    setup("/projects?project=p1");
    const mra = await screen.findByRole("region", { name: "M.R.A. Summary" });
    expect(within(mra).getAllByText("\u2014")).toHaveLength(3);
    const stats = screen.getByRole("region", { name: "Quick Stats" });
    await waitFor(() => expect(stats.textContent).toContain("3Documents"));
    expect(stats.textContent).toContain("3Graphics");
  });

  it("Create is disabled on New M.R.A. without a topic, enabled on Use Existing", async () => {
    setup();
    fireEvent.click(await screen.findByRole("button", { name: "+ New Project" }));
    fireEvent.change(screen.getByPlaceholderText(/PhD Thesis/), { target: { value: "Garden" } });
    const create = screen.getByRole("button", { name: "Create Project" });
    expect(create).toHaveProperty("disabled", true);
    fireEvent.click(screen.getByRole("tab", { name: "Use Existing" }));
    expect(create).toHaveProperty("disabled", false);
  });

  it("two key dates, one without a date, give one milestone", async () => {
    const bridge = setup();
    fireEvent.click(await screen.findByRole("button", { name: "+ New Project" }));
    fireEvent.change(screen.getByPlaceholderText(/PhD Thesis/), { target: { value: " Garden " } });
    fireEvent.change(screen.getByPlaceholderText(/Cell Biology/), { target: { value: "Plants" } });
    fireEvent.click(screen.getByRole("button", { name: "+ Add key date" }));
    fireEvent.click(screen.getByRole("button", { name: "+ Add key date" }));
    fireEvent.change(screen.getByLabelText("Key date 1 label"), { target: { value: "Sow seeds" } });
    fireEvent.change(screen.getByLabelText("Key date 1 date"), { target: { value: "2026-04-01" } });
    fireEvent.change(screen.getByLabelText("Key date 2 label"), { target: { value: "Label only" } });
    fireEvent.click(screen.getByRole("button", { name: "Create Project" }));
    await waitFor(() => expect(bridge.callsOf("save_project_tasks")).toHaveLength(1));
    const [saved] = bridge.callsOf("save_project_tasks");
    expect(saved.scopeId).toBe("new1");
    expect(saved.tasks).toMatchObject([{ text: "Sow seeds", source: "Milestone", priority: "high", deadline: "2026-04-01", done: false }]);
    expect(bridge.callsOf("create_project")[0]).toEqual({ name: "Garden", description: "", domain: "" });
    expect(bridge.callsOf("update_project")[0].modelContext).toBe('{"topic":"Plants","industry":"","details":""}');
    expect(screen.queryByRole("region", { name: "Create a new project" })).toBeNull();
  });

  it("deletes a project only after the confirmation", async () => {
    const bridge = setup();
    fireEvent.click(await screen.findByRole("button", { name: "Delete project Thesis" }));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Cancel" }));
    expect(bridge.callsOf("delete_project")).toHaveLength(0);
    fireEvent.click(screen.getByRole("button", { name: "Delete project Thesis" }));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Delete" }));
    await screen.findByText("No projects yet");
    expect(bridge.callsOf("delete_project")).toEqual([{ id: "p1" }]);
  });

  it("searches by name or domain", async () => {
    setup("/projects", { scopes: [scope("a", "Thesis", { domain: "Research" }), scope("b", "Garden")] });
    await screen.findByText("Garden");
    fireEvent.change(screen.getByPlaceholderText("Search projects..."), { target: { value: "resea" } });
    expect(screen.queryByText("Garden")).toBeNull();
    expect(screen.getByText("Thesis")).toBeTruthy();
  });

  it("a failed task load shows Retry and saves nothing over the stored list", async () => {
    const bridge = setup("/projects?project=p1", { failTasks: true });
    await screen.findByText("database is locked");
    const text = screen.getByPlaceholderText("Add a task...");
    fireEvent.change(text, { target: { value: "Lost?" } });
    fireEvent.keyDown(text, { key: "Enter" });
    expect(bridge.callsOf("save_project_tasks")).toHaveLength(0);
    expect(screen.getByRole("button", { name: "Retry" })).toBeTruthy();
  });

  it("keeps a stored attachment past the bound and what it cannot read; an overlong link is refused with a message", async () => {
    const long = { id: "a1", type: "url", name: `https://example.org/${"q".repeat(9000)}`, value: `https://example.org/${"q".repeat(9000)}` };
    const bridge = setup("/projects?project=p1", { attachments: [long, { kind: "unknown" }] });
    const section = await screen.findByRole("region", { name: "Attachments" });
    await waitFor(() => expect(within(section).getByText("1")).toBeTruthy());

    fireEvent.click(within(section).getByRole("button", { name: "Add URL" }));
    const field = within(section).getByLabelText("Link to attach");
    fireEvent.change(field, { target: { value: `example.org/${"z".repeat(9000)}` } });
    fireEvent.keyDown(field, { key: "Enter" });
    expect((await screen.findByRole("alert")).textContent).toContain("longer than 8,192 characters");
    expect(bridge.callsOf("kv_set")).toHaveLength(0);
    expect((field as HTMLInputElement).value).toContain("zzz");

    fireEvent.change(field, { target: { value: "example.org" } });
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(bridge.callsOf("kv_set")).toHaveLength(1));
    const [written] = bridge.callsOf("kv_set");
    expect(written.value).toEqual([long, expect.objectContaining({ type: "url", value: "https://example.org" }), { kind: "unknown" }]);
  });
});
