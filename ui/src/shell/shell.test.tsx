// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useEffect } from "react";
import { BrowserRouter, useLocation } from "react-router";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";

import { testBridge } from "../test/fakeBridge";
import { ActiveProjectProvider, useActiveProject } from "../services/activeProject";
import { App } from "./App";
import { ErrorBoundary } from "./ErrorBoundary";
import { PAGES } from "./pages";
import { registerFlushHandler, runFlushHandlers, installLeaveFlush } from "../services/flush";
import { applyFontSize, getFontSize } from "../services/fontSize";
import { useShellChat } from "../services/shellChat";
import { ShellLayout } from "./ShellLayout";
import { ShellProviders } from "../test/ShellProviders";
import { storedTheme, ThemeProvider, useTheme } from "../services/theme";

const PROJECTS = [
  { id: "p1", name: "Thesis", description: "", domain: "", model_context: null, created_at: "", updated_at: "" },
  { id: "p2", name: "Garden", description: "", domain: "", model_context: null, created_at: "", updated_at: "" },
];

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  testBridge().on("get_projects", () => PROJECTS);
  testBridge().on("get_project_tasks", () => []);
});

function Where() {
  const { pathname, search } = useLocation();
  return <output data-testid="where">{pathname + search}</output>;
}

function renderAt(path: string) {
  window.history.replaceState(null, "", path);
  const before = window.history.length;
  render(
    <BrowserRouter>
      <App />
      <Where />
    </BrowserRouter>,
  );
  return before;
}

const where = () => screen.getByTestId("where").textContent;

describe("routes", () => {
  // The router holds a navigation until the page it leads to has its module,
  // so these wait for the modules first: the editor's takes tens of seconds
  // to load while the whole suite runs beside the browser tests.
  beforeAll(() => Promise.all(Object.values(PAGES).map((load) => load())), 180_000);

  it.each([
    ["/", "/chat"],
    ["/index.html", "/chat"],
    ["/no/such/page", "/chat"],
    ["/assistant", "/chat"],
    ["/documents/doc%201", "/editor/doc%201"],
    ["/presentations/abc/slides", "/documents"],
    ["/elements", "/elements"],
    ["/diagrams/d9", "/diagrams/d9"],
    ["/settings", "/settings"],
  ])("%s shows %s without a new history entry", async (start, end) => {
    const before = renderAt(start);
    await waitFor(() => expect(where()).toBe(end), { timeout: 20000 });
    expect(window.location.pathname).toBe(end);
    expect(window.history.length).toBe(before);
  });

  it.each([
    ["/chat", ["Assistant"]],
    ["/diagrams/d9", ["Diagrams"]],
    ["/editor/e1", []],
    ["/notes", ["Notes"]],
    ["/settings", ["Settings"]],
  ])("on %s the active items are %j", async (path, active) => {
    renderAt(path);
    await waitFor(() => expect(screen.getByRole("button", { name: "Assistant" })).not.toBeNull());
    const current = screen.queryAllByRole("button").filter((b) => b.getAttribute("aria-current") === "page");
    expect(current.map((b) => b.getAttribute("aria-label"))).toEqual(active);
  });

  it("the top bar titles the page and is absent on Settings", async () => {
    renderAt("/elements");
    await waitFor(() => expect(document.querySelector(".shell-topbar__title")?.textContent).toBe("Tables"));
    fireEvent.click(screen.getByRole("button", { name: "Settings" }));
    await waitFor(() => expect(where()).toBe("/settings"));
    expect(screen.queryByRole("button", { name: "Open quick note" })).toBeNull();
  });
});

describe("navigation reset", () => {
  function Probe({ onMount }: { onMount: () => void }) {
    useEffect(onMount, [onMount]);
    return null;
  }
  function Layout({ path, onMount }: { path: string; onMount: () => void }) {
    return (
      <ShellProviders path={path}>
          <ShellLayout>{(key) => <Probe key={key} onMount={onMount} />}</ShellLayout>
          <Where />
      </ShellProviders>
    );
  }

  it.each([
    ["/notes", "Notes", 2],
    ["/tables", "Tables", 2],
    ["/diagrams", "Diagrams", 2],
    ["/projects", "Projects", 1],
    ["/chat", "Assistant", 1],
  ])("on %s a click on %s creates the page %i time(s)", async (path, label, mounts) => {
    const onMount = vi.fn();
    render(<Layout path={path} onMount={onMount} />);
    fireEvent.click(screen.getByRole("button", { name: label }));
    expect(where()).toBe(path);
    expect(onMount).toHaveBeenCalledTimes(mounts);
  });

  it("a click on another page's item does not reset it", async () => {
    const onMount = vi.fn();
    render(<Layout path="/notes" onMount={onMount} />);
    fireEvent.click(screen.getByRole("button", { name: "Tables" }));
    expect(where()).toBe("/tables");
    expect(onMount).toHaveBeenCalledTimes(1);
  });
});

describe("side chat registration and Ask AI", () => {
  function Registers() {
    const { registerConfig, unregisterConfig } = useShellChat();
    useEffect(() => {
      registerConfig({ title: "Draft", scopeId: "doc-1" });
      return unregisterConfig;
    }, [registerConfig, unregisterConfig]);
    return null;
  }
  function Harness({ path }: { path: string }) {
    return (
      <ShellProviders path={path}>
          <ShellLayout>{() => <Registers />}</ShellLayout>
      </ShellProviders>
    );
  }

  it("Ask AI shows where a page registered a side chat, never on the chat page", async () => {
    render(<Harness path="/notes" />);
    fireEvent.click(await screen.findByRole("button", { name: "Ask AI" }));
    expect(screen.queryByRole("button", { name: "Ask AI" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Close AI chat" }));
    expect(screen.getByRole("button", { name: "Ask AI" })).not.toBeNull();
  });

  it("no Ask AI on /chat", async () => {
    render(<Harness path="/chat" />);
    await screen.findByRole("button", { name: "Open quick note" });
    expect(screen.queryByRole("button", { name: "Ask AI" })).toBeNull();
  });
});

describe("active project", () => {
  function Projects() {
    const { activeProject, projects, createProject, removeProject, setActiveProjectId } = useActiveProject();
    return (
      <div>
        <output data-testid="active">{activeProject?.name ?? "All Projects"}</output>
        <output data-testid="count">{projects.length}</output>
        <button onClick={() => void createProject("New", "", "", null)}>create</button>
        <button onClick={() => setActiveProjectId("p2")}>pick</button>
        <button onClick={() => setActiveProjectId("gone")}>unknown</button>
        <button onClick={() => void removeProject("p2")}>remove</button>
      </div>
    );
  }
  const value = (id: string) => screen.getByTestId(id).textContent;

  // The list may still be on its way when the user creates the first project
  // (a busy machine): the project is made once the list is in.
  it.each([
    ["after the list has loaded", false],
    ["while the list is still loading", true],
  ])("the first project created into an empty list becomes active, with its model context set apart (%s)", async (_, early) => {
    const bridge = testBridge();
    let answerList: (list: unknown[]) => void = () => {};
    const list = new Promise<unknown[]>((resolve) => (answerList = resolve));
    bridge.on("get_projects", () => list);
    bridge.on("create_project", (a) => ({ ...PROJECTS[0], id: "n1", name: a.name }));
    bridge.on("update_project", (a) => ({ ...PROJECTS[0], id: a.id, name: "New", model_context: a.modelContext }));
    render(<ActiveProjectProvider><Projects /></ActiveProjectProvider>);
    await waitFor(() => expect(bridge.callsOf("get_projects")).toHaveLength(1));
    if (!early) await act(async () => answerList([]));
    fireEvent.click(screen.getByText("create"));
    if (early) await act(async () => answerList([]));
    await waitFor(() => expect(value("active")).toBe("New"), { timeout: 10000 });
    expect(bridge.callsOf("update_project")).toEqual([{ id: "n1", modelContext: null }]);
  });

  it("an unknown id and a deleted active project both read as All Projects", async () => {
    const bridge = testBridge();
    bridge.on("delete_project", () => null);
    render(<ActiveProjectProvider><Projects /></ActiveProjectProvider>);
    await waitFor(() => expect(value("count")).toBe("2"));
    fireEvent.click(screen.getByText("unknown"));
    expect(value("active")).toBe("All Projects");
    fireEvent.click(screen.getByText("pick"));
    expect(value("active")).toBe("Garden");
    fireEvent.click(screen.getByText("remove"));
    await waitFor(() => expect(value("count")).toBe("1"));
    expect(value("active")).toBe("All Projects");
  });

  it("a failed load logs and leaves the list empty", async () => {
    testBridge().on("get_projects", () => Promise.reject("Local store not initialized"));
    render(<ActiveProjectProvider><Projects /></ActiveProjectProvider>);
    await waitFor(() => expect(console.error).toHaveBeenCalledWith("Failed to load projects:", "Local store not initialized"));
    expect(value("count")).toBe("0");
  });
});

describe("theme, font size and failing storage", () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it("the theme is kept under lumra_theme and set on the root element", () => {
    function Toggle() {
      const { themeMode, toggleTheme } = useTheme();
      return <button onClick={toggleTheme}>{themeMode}</button>;
    }
    localStorage.setItem("lumra_theme", "dark");
    render(<ThemeProvider><Toggle /></ThemeProvider>);
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    fireEvent.click(screen.getByText("dark"));
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    expect(localStorage.getItem("lumra_theme")).toBe("light");
  });

  it("a storage that throws gives the light theme and the default font size, and ignores writes", () => {
    const throwing = vi.spyOn(window, "localStorage", "get").mockImplementation(() => {
      throw new DOMException("denied", "SecurityError");
    });
    expect(storedTheme()).toBe("light");
    expect(getFontSize()).toBe("default");
    function Toggle() {
      const { toggleTheme } = useTheme();
      return <button onClick={toggleTheme}>toggle</button>;
    }
    render(<ThemeProvider><Toggle /></ThemeProvider>);
    fireEvent.click(screen.getByText("toggle"));
    expect(document.documentElement.getAttribute("data-theme")).toBe("dark");
    throwing.mockRestore();
  });

  it.each([
    ["small", "15px"],
    ["large", "18px"],
    ["huge", "16px"],
  ])("a stored font size %j applies %s", (stored, px) => {
    localStorage.setItem("lumra_font_size", stored);
    applyFontSize(getFontSize());
    expect(document.documentElement.style.fontSize).toBe(px);
  });
});

describe("ErrorBoundary", () => {
  function Boom({ when }: { when: boolean }) {
    if (when) throw new TypeError("bad page");
    return <p>fine</p>;
  }

  it("shows the error panel, clears on a new reset key and on Try again", () => {
    const view = render(<ErrorBoundary resetKey="/notes"><Boom when /></ErrorBoundary>);
    expect(screen.getByRole("alert").textContent).toContain("Page hit an error");
    expect(screen.getByRole("alert").textContent).toContain("TypeError: bad page");
    expect(console.error).toHaveBeenCalledWith("[ErrorBoundary:unknown]", expect.any(TypeError), expect.anything());
    view.rerender(<ErrorBoundary resetKey="/tables"><Boom when={false} /></ErrorBoundary>);
    expect(screen.getByText("fine")).not.toBeNull();
    view.rerender(<ErrorBoundary resetKey="/tables" label="Editor"><Boom when /></ErrorBoundary>);
    expect(screen.getByRole("alert").textContent).toContain("Editor hit an error");
    view.rerender(<ErrorBoundary resetKey="/tables" label="Editor"><Boom when={false} /></ErrorBoundary>);
    expect(screen.getByRole("alert")).not.toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.getByText("fine")).not.toBeNull();
  });

  it("in the shell, a page that throws is replaced and another page shows normally after a click", async () => {
    function Thrower(): React.ReactNode {
      throw new Error("notes broke");
    }
    render(
      <ShellProviders path={"/notes"}>
          <ShellLayout>
            {() => (
              <RoutedBoundary>
                <PageFor path="/notes" element={<Thrower />} />
              </RoutedBoundary>
            )}
          </ShellLayout>
      </ShellProviders>,
    );
    expect(screen.getByRole("alert").textContent).toContain("notes broke");
    fireEvent.click(screen.getByRole("button", { name: "Projects" }));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByText("other page")).not.toBeNull();
  });
});

function RoutedBoundary({ children }: { children: React.ReactNode }) {
  const { pathname } = useLocation();
  return <ErrorBoundary resetKey={pathname}>{children}</ErrorBoundary>;
}
function PageFor({ path, element }: { path: string; element: React.ReactNode }) {
  const { pathname } = useLocation();
  return pathname === path ? <>{element}</> : <p>other page</p>;
}

describe("leave flush", () => {
  it("runs every handler on pagehide, beforeunload and hidden visibility, past one that throws", () => {
    installLeaveFlush(window);
    const ran: string[] = [];
    const stops = [
      registerFlushHandler(() => ran.push("a")),
      registerFlushHandler(() => {
        throw new Error("x");
      }),
      registerFlushHandler(() => ran.push("c")),
    ];
    window.dispatchEvent(new Event("pagehide"));
    window.dispatchEvent(new Event("beforeunload"));
    Object.defineProperty(document, "visibilityState", { value: "hidden", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
    Object.defineProperty(document, "visibilityState", { value: "visible", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
    expect(ran).toEqual(["a", "c", "a", "c", "a", "c"]);
    stops[0]();
    runFlushHandlers();
    expect(ran.slice(6)).toEqual(["c"]);
    for (const stop of stops) stop();
  });
});

describe("project switcher", () => {
  it("lists All Projects, the projects and + New Project; choosing sets or clears the active project", async () => {
    renderAt("/chat");
    // Its name is the text it shows, so voice control and screen readers agree with the eye.
    const trigger = await screen.findByRole("button", { name: "All Projects" });
    await waitFor(() => expect(testBridge().callsOf("get_projects")).toHaveLength(1));
    const open = async () => {
      trigger.focus();
      fireEvent.keyDown(trigger, { key: "Enter" });
      return screen.findAllByRole("menuitemradio");
    };
    expect((await open()).map((i) => i.textContent)).toEqual(["All Projects", "Thesis", "Garden"]);
    fireEvent.click(screen.getByRole("menuitemradio", { name: "Garden" }));
    await waitFor(() => expect(trigger.textContent).toBe("Garden"));
    expect(screen.getByRole("button", { name: "Garden" })).toBe(trigger);
    await open();
    fireEvent.click(screen.getByRole("menuitemradio", { name: "All Projects" }));
    await waitFor(() => expect(trigger.textContent).toBe("All Projects"));
    await open();
    await act(async () => fireEvent.click(screen.getByRole("menuitem", { name: "+ New Project" })));
    await waitFor(() => expect(where()).toBe("/projects"));
    expect(trigger.textContent).toBe("All Projects");
  });
});
