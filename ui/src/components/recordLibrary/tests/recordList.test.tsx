// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";

import { RecordCard, RecordDeleteDialog, RecordEmpty, RecordLibrary, RecordRow, useRecordList, type RecordListOptions } from "..";

interface Rec {
  id: string;
  title: string;
}

const byTitle = (list: Rec[], search: string) => list.filter((r) => r.title.toLowerCase().includes(search.toLowerCase()));

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

type HarnessOptions = Omit<RecordListOptions<Rec>, "filter"> & { pressedToggle?: boolean };

// A library as the pages build one: the hook's state, the frame, a card and
// a row, and the confirmation dialog.
function Library({ pressedToggle, ...options }: HarnessOptions) {
  const list = useRecordList<Rec>({ filter: byTitle, ...options });
  const item = (r: Rec) => ({
    marker: { "data-rec-id": r.id },
    title: r.title,
    date: "",
    openLabel: `Open ${r.title}`,
    onOpen: () => {},
    deleteLabel: `Delete ${r.title}`,
    onDelete: () => list.askDelete(r),
  });
  return (
    <>
      <RecordLibrary
        view={list}
        pressedToggle={pressedToggle}
        searchPlaceholder="Search records..."
        actions={<button type="button">New</button>}
        loadError={list.loadError}
        onRetry={() => void list.reload()}
        records={list.shown}
        empty={list.settled ? <RecordEmpty lines={[list.records.length === 0 ? "Nothing yet" : "No matches"]} /> : <div>Loading...</div>}
        renderCard={(r) => <RecordCard key={r.id} {...item(r)} previewClassName="" badge="rec" />}
        renderRow={(r) => <RecordRow key={r.id} {...item(r)} type="rec" />}
      />
      {list.deleteError !== null && <p role="status">{list.deleteError}</p>}
      <RecordDeleteDialog list={list} title={() => "Delete record?"} message={(r) => r?.title ?? ""} />
    </>
  );
}

const RECORDS: Rec[] = [
  { id: "a", title: "Alpha report" },
  { id: "b", title: "Beta notes" },
  { id: "c", title: "alphabet soup" },
];

const shownTitles = () => Array.from(document.querySelectorAll("[data-rec-id] .docs-card__title, [data-rec-id] .docs-list-item__title")).map((e) => e.textContent);

describe("record library: filter", () => {
  it.each([
    { search: "", shown: ["Alpha report", "Beta notes", "alphabet soup"], empty: null },
    { search: "ALPHA", shown: ["Alpha report", "alphabet soup"], empty: null },
    { search: "notes", shown: ["Beta notes"], empty: null },
    { search: "zzz", shown: [], empty: "No matches" },
  ])("search $search", async ({ search, shown, empty }) => {
    render(<Library records={RECORDS} remove={async () => {}} />);
    fireEvent.change(screen.getByRole("textbox", { name: "Search records" }), { target: { value: search } });
    expect(shownTitles()).toEqual(shown);
    if (empty) expect(screen.getByText(empty)).toBeTruthy();
  });

  it("switches between cards and rows and keeps the search", () => {
    render(<Library records={RECORDS} remove={async () => {}} pressedToggle />);
    fireEvent.change(screen.getByRole("textbox", { name: "Search records" }), { target: { value: "beta" } });
    expect(document.querySelectorAll(".docs-card")).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "List view" }));
    expect(document.querySelectorAll(".docs-card")).toHaveLength(0);
    expect(shownTitles()).toEqual(["Beta notes"]);
    expect(screen.getByRole("button", { name: "List view" }).getAttribute("aria-pressed")).toBe("true");
    expect(screen.getByRole("button", { name: "Grid view" }).getAttribute("aria-pressed")).toBe("false");
  });

  it("leaves aria-pressed off unless the page asks for it", () => {
    render(<Library records={RECORDS} remove={async () => {}} />);
    expect(screen.getByRole("button", { name: "Grid view" }).hasAttribute("aria-pressed")).toBe(false);
  });
});

describe("record library: confirmed delete", () => {
  const askToDelete = async (title: string) => {
    fireEvent.click(screen.getByRole("button", { name: `Delete ${title}` }));
    const dialog = await screen.findByRole("dialog");
    await waitFor(() => expect(document.activeElement).toBe(within(dialog).getByRole("button", { name: "Cancel" })));
    return dialog;
  };

  it("Cancel keeps the record and asks the backend nothing", async () => {
    const remove = vi.fn(async () => {});
    render(<Library load={async () => RECORDS} remove={remove} />);
    await screen.findByText("Beta notes");
    const dialog = await askToDelete("Beta notes");
    fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(remove).not.toHaveBeenCalled();
    expect(shownTitles()).toEqual(["Alpha report", "Beta notes", "alphabet soup"]);
  });

  it("Delete takes the record out only once the backend said ok", async () => {
    const answer = deferred<void>();
    const remove = vi.fn(() => answer.promise);
    render(<Library load={async () => RECORDS} remove={remove} />);
    await screen.findByText("Beta notes");
    const dialog = await askToDelete("Beta notes");
    fireEvent.click(within(dialog).getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(remove).toHaveBeenCalledWith(RECORDS[1]));
    expect(shownTitles()).toContain("Beta notes");
    await act(async () => answer.resolve());
    await waitFor(() => expect(shownTitles()).toEqual(["Alpha report", "alphabet soup"]));
  });

  it("a failed delete shows the backend's text and keeps the record", async () => {
    const failed = vi.fn();
    render(
      <Library
        load={async () => RECORDS}
        remove={async () => {
          throw new Error("database is locked");
        }}
        onDeleteFailed={failed}
      />,
    );
    await screen.findByText("Beta notes");
    fireEvent.click(within(await askToDelete("Beta notes")).getByRole("button", { name: "Delete" }));
    expect((await screen.findByRole("status")).textContent).toBe("database is locked");
    expect(failed).toHaveBeenCalledWith("database is locked", RECORDS[1]);
    expect(shownTitles()).toEqual(["Alpha report", "Beta notes", "alphabet soup"]);
  });

  it("with reload after delete, the list is read again whether or not the delete went through", async () => {
    const stored = [...RECORDS];
    const load = vi.fn(async () => [...stored]);
    let fail = true;
    const remove = async (r: Rec) => {
      if (fail) throw new Error("busy");
      stored.splice(
        stored.findIndex((s) => s.id === r.id),
        1,
      );
    };
    render(<Library load={load} remove={remove} afterDelete="reload" />);
    await screen.findByText("Beta notes");
    fireEvent.click(within(await askToDelete("Beta notes")).getByRole("button", { name: "Delete" }));
    await screen.findByRole("status");
    await waitFor(() => expect(load).toHaveBeenCalledTimes(2));
    expect(shownTitles()).toContain("Beta notes");
    fail = false;
    fireEvent.click(within(await askToDelete("Beta notes")).getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(shownTitles()).toEqual(["Alpha report", "alphabet soup"]));
    expect(screen.queryByRole("status")).toBeNull();
  });
});

describe("record library: load", () => {
  it("applies only the latest-started load when the key changes mid-load", async () => {
    const answers: Record<string, ReturnType<typeof deferred<Rec[]>>> = { one: deferred(), two: deferred() };
    let setKey!: (k: string) => void;
    function Keyed() {
      const [key, set] = useState("one");
      setKey = set;
      return <Library load={(k) => answers[k].promise} loadKey={key} remove={async () => {}} />;
    }
    render(<Keyed />);
    expect(screen.getByText("Loading...")).toBeTruthy();
    act(() => setKey("two"));
    await act(async () => answers.two.resolve([{ id: "t", title: "Second scope" }]));
    await screen.findByText("Second scope");
    await act(async () => answers.one.resolve([{ id: "o", title: "First scope" }]));
    expect(shownTitles()).toEqual(["Second scope"]);
  });

  it("a failed load shows its error with Retry, keeps the list shown, and Retry reads again", async () => {
    let fail = false;
    const failed = vi.fn();
    const load = vi.fn(async () => {
      if (fail) throw new Error("backend went away");
      return RECORDS.slice(0, 1);
    });
    const { rerender } = render(<Library load={load} loadKey="x" remove={async () => {}} onLoadFailed={failed} />);
    await screen.findByText("Alpha report");
    fail = true;
    rerender(<Library load={load} loadKey="y" remove={async () => {}} onLoadFailed={failed} />);
    expect((await screen.findByRole("alert")).textContent).toContain("backend went away");
    expect(failed).toHaveBeenCalledWith("backend went away");
    expect(shownTitles()).toEqual(["Alpha report"]);
    fail = false;
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    await waitFor(() => expect(screen.queryByRole("alert")).toBeNull());
    expect(load).toHaveBeenCalledTimes(3);
  });
});
