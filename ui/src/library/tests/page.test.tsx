// @vitest-environment jsdom
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { ToastArea, ToastProvider } from "../../components/toast";
import { ActiveProjectProvider } from "../../services/activeProject";
import { testBridge } from "../../test/fakeBridge";
import { MAX_PREVIEW_BYTES, rememberPicked } from "../fileBytes";
import { LibraryPage } from "../LibraryPage";
import { libraryWriter, LIBRARY_KEY } from "../writer";
import { makeDocx, paragraph } from "./docxFixtures";

const converted = vi.hoisted(() => ({ html: "<p>Hello</p>", fail: false, calls: 0 }));
vi.mock("mammoth/mammoth.browser.min.js", () => ({
  default: {
    convertToHtml: async ({ arrayBuffer }: { arrayBuffer: ArrayBuffer }) => {
      converted.calls++;
      if (converted.fail) throw new Error("Can't find end of central directory");
      expect(arrayBuffer.byteLength).toBeGreaterThan(0);
      return { value: converted.html, messages: [] };
    },
  },
}));

const pdf = vi.hoisted(() => ({ pages: 2, fail: null as string | null, rendered: [] as number[] }));
vi.mock("../pdfLoader", () => ({
  openPdf: () => ({
    cancel() {},
    promise: pdf.fail
      ? Promise.reject(new Error(pdf.fail))
      : Promise.resolve({
          numPages: pdf.pages,
          destroy: async () => {},
          getPage: async (n: number) => ({
            getViewport: ({ scale }: { scale: number }) => ({ width: 600 * scale, height: 800 * scale }),
            render: () => {
              pdf.rendered.push(n);
              return { promise: Promise.resolve(), cancel() {} };
            },
          }),
        }),
  }),
}));

const stored = (id: string, name: string, extra: Record<string, unknown> = {}) => ({
  id,
  name,
  path: `/home/u/${name}`,
  type: name.endsWith(".pdf") ? "PDF" : name.endsWith(".png") ? "Image" : name.endsWith(".docx") || name.endsWith(".doc") ? "DOCX" : "TXT",
  color: "#ff4466",
  dateAdded: "3/1/2026",
  ...extra,
});

interface Setup {
  items?: unknown;
  loadError?: string;
  dialog?: () => unknown;
  files?: Record<string, Uint8Array>;
  saveError?: string;
}

function setup(opts: Setup = {}) {
  const bridge = testBridge();
  bridge.on("get_projects", () => []);
  bridge.on("kv_get", () => null);
  bridge.on("kv_set", () => null);
  bridge.on("get_library_items", () => {
    if (opts.loadError) throw opts.loadError;
    return opts.items ?? [];
  });
  bridge.on("save_library_items", () => {
    if (opts.saveError) throw opts.saveError;
    return null;
  });
  bridge.on("plugin:dialog|open", () => (opts.dialog ? opts.dialog() : null));
  const files = opts.files ?? {};
  bridge.on("plugin:fs|stat", (a) => {
    const f = files[a.path as string];
    if (!f) throw `forbidden path: ${a.path}`;
    return { size: f.byteLength, isFile: true };
  });
  bridge.on("plugin:fs|read_file", (a) => {
    const f = files[a.path as string];
    if (!f) throw `forbidden path: ${a.path}`;
    return f;
  });
  render(
    <ToastProvider>
      <ActiveProjectProvider>
        <LibraryPage />
        <ToastArea />
      </ActiveProjectProvider>
    </ToastProvider>,
  );
  return bridge;
}

const lastSave = async (bridge: ReturnType<typeof testBridge>, count: number) => {
  await waitFor(() => expect(bridge.callsOf("save_library_items")).toHaveLength(count));
  await libraryWriter.flush(LIBRARY_KEY);
  return bridge.callsOf("save_library_items")[count - 1].items as Record<string, unknown>[];
};

const cardNames = () => screen.queryAllByRole("listitem").map((li) => li.querySelector(".lib-doc-name")?.textContent);
const bytes = (n = 4) => new Uint8Array(n).fill(1);
// Every promise the page has chained on the click has run: what was not sent by then is not sent at all.
const settled = () => act(async () => {
  for (let i = 0; i < 20; i++) await Promise.resolve();
});

let errors: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  errors = vi.spyOn(console, "error").mockImplementation(() => {});
  converted.html = "<p>Hello</p>";
  converted.fail = false;
  converted.calls = 0;
  pdf.pages = 2;
  pdf.fail = null;
  pdf.rendered = [];
});
afterEach(async () => {
  await libraryWriter.flush();
  errors.mockRestore();
});

describe("the list", () => {
  it("shows the stored files with badge, name and date, and the empty texts", async () => {
    setup({ items: [stored("1", "a.pdf"), stored("2", "photo.png")] });
    await waitFor(() => expect(cardNames()).toEqual(["a.pdf", "photo.png"]));
    const card = screen.getAllByRole("listitem")[0];
    expect(within(card).getByText("PDF").className).toBe("lib-doc-type-badge");
    expect(within(card).getByText("3/1/2026")).toBeTruthy();
    expect(within(card).getByTitle("Delete").textContent).toBe("×");
    fireEvent.change(screen.getByPlaceholderText("Search files..."), { target: { value: "zzz" } });
    expect(screen.getByText("No files match your search.")).toBeTruthy();
  });

  it("an empty library says how to start", async () => {
    setup();
    expect(await screen.findByText('No files yet. Click "Add Files" to get started.')).toBeTruthy();
  });
});

describe("adding files", () => {
  it("with two items stored, adding one file saves all three", async () => {
    const bridge = setup({ items: [stored("1", "a.pdf"), stored("2", "b.png")], dialog: () => "/home/u/papers/report.PDF" });
    await waitFor(() => expect(cardNames()).toHaveLength(2));
    fireEvent.click(screen.getByRole("button", { name: "Add Files" }));
    const saved = await lastSave(bridge, 1);
    expect(saved.map((i) => i.name)).toEqual(["a.pdf", "b.png", "report.PDF"]);
    expect(saved[2]).toMatchObject({ path: "/home/u/papers/report.PDF", type: "PDF", color: "#ff4466" });
    expect(bridge.callsOf("plugin:dialog|open")[0]).toMatchObject({ multiple: true, filters: [] });
    expect(cardNames()).toEqual(["a.pdf", "b.png", "report.PDF"]);
  });

  it("the same file twice gives two items with different ids", async () => {
    const bridge = setup({ dialog: () => ["/home/u/notes.txt", "/home/u/notes.txt"] });
    await screen.findByText(/No files yet/);
    fireEvent.click(screen.getByRole("button", { name: "Add Files" }));
    const saved = await lastSave(bridge, 1);
    expect(saved.map((i) => [i.name, i.type, i.color])).toEqual([
      ["notes.txt", "TXT", "var(--text-faint)"],
      ["notes.txt", "TXT", "var(--text-faint)"],
    ]);
    expect(saved[0].id).not.toBe(saved[1].id);
  });

  it.each([
    ["cancelled", () => null, null],
    ["failing", () => {
      throw "dialog unavailable";
    }, "Failed to open dialog:"],
  ])("a %s dialog adds and saves nothing", async (_what, dialog, logged) => {
    const bridge = setup({ items: [stored("1", "a.pdf")], dialog });
    await waitFor(() => expect(cardNames()).toHaveLength(1));
    fireEvent.click(screen.getByRole("button", { name: "Add Files" }));
    await waitFor(() => expect(bridge.callsOf("plugin:dialog|open")).toHaveLength(1));
    await settled();
    expect(bridge.callsOf("save_library_items")).toHaveLength(0);
    if (logged) expect(errors).toHaveBeenCalledWith(logged, "dialog unavailable");
  });

  it("a failed save is logged and the page keeps the new list", async () => {
    const bridge = setup({ dialog: () => "/home/u/x.md", saveError: "disk full" });
    await screen.findByText(/No files yet/);
    fireEvent.click(screen.getByRole("button", { name: "Add Files" }));
    await lastSave(bridge, 1);
    await waitFor(() => expect(errors).toHaveBeenCalledWith("Failed to save library:", "disk full"));
    expect(cardNames()).toEqual(["x.md"]);
  });
});

describe("removing and the stored file", () => {
  it("the × removes the item at once and saves the rest", async () => {
    const bridge = setup({ items: [stored("1", "a.pdf"), stored("2", "b.png")] });
    await waitFor(() => expect(cardNames()).toHaveLength(2));
    fireEvent.click(screen.getByRole("button", { name: "Delete a.pdf" }));
    expect((await lastSave(bridge, 1)).map((i) => i.id)).toEqual(["2"]);
    expect(cardNames()).toEqual(["b.png"]);
  });

  it("entries the page cannot read stay in the file through adds and removes", async () => {
    const odd = [42, { name: "no id" }, { id: "x" }];
    const bridge = setup({ items: [stored("1", "a.pdf"), ...odd, stored("2", "b.png")], dialog: () => "/home/u/c.csv" });
    await waitFor(() => expect(cardNames()).toEqual(["a.pdf", "b.png"]));
    fireEvent.click(screen.getByRole("button", { name: "Add Files" }));
    const afterAdd = await lastSave(bridge, 1);
    expect(afterAdd.slice(0, 5)).toEqual([stored("1", "a.pdf"), ...odd, stored("2", "b.png")]);
    expect(afterAdd).toHaveLength(6);
    fireEvent.click(screen.getByRole("button", { name: "Delete a.pdf" }));
    const afterRemove = await lastSave(bridge, 2);
    expect(afterRemove.slice(0, 4)).toEqual([...odd, stored("2", "b.png")]);
  });

  it("a failed load reports it, offers Retry and never writes over the file", async () => {
    const bridge = setup({ loadError: "Permission denied", dialog: () => "/home/u/new.pdf" });
    expect(await screen.findByText("Failed to load library")).toBeTruthy();
    expect(screen.getAllByText("Permission denied").length).toBeGreaterThan(0);
    const add = screen.getByRole("button", { name: "Add Files" }) as HTMLButtonElement;
    expect(add.disabled).toBe(true);
    fireEvent.click(add);
    await settled();
    expect(bridge.callsOf("plugin:dialog|open")).toHaveLength(0);
    expect(bridge.callsOf("save_library_items")).toHaveLength(0);

    bridge.on("get_library_items", () => [stored("1", "a.pdf")]);
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    await waitFor(() => expect(cardNames()).toEqual(["a.pdf"]));
    expect((screen.getByRole("button", { name: "Add Files" }) as HTMLButtonElement).disabled).toBe(false);
  });
});

describe("previews", () => {
  const open = async (name: string) => {
    fireEvent.click(await screen.findByRole("button", { name: `Open ${name}` }));
  };

  it("a PDF draws every page, and Back returns to the list", async () => {
    pdf.pages = 3;
    setup({ items: [stored("1", "a.pdf")], files: { "/home/u/a.pdf": bytes() } });
    await open("a.pdf");
    expect(screen.getByText("Loading PDF...")).toBeTruthy();
    await waitFor(() => expect(pdf.rendered.sort()).toEqual([1, 2, 3]));
    expect(screen.getAllByRole("img").map((c) => c.getAttribute("aria-label"))).toEqual(["Page 1", "Page 2", "Page 3"]);
    expect(screen.getByRole("heading", { name: "a.pdf" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    expect(cardNames()).toEqual(["a.pdf"]);
  });

  it.each([
    ["a file outside what the page may read", {}, null, "forbidden path: /home/u/a.pdf"],
    ["a damaged file", { "/home/u/a.pdf": bytes() }, "Invalid PDF structure.", "Invalid PDF structure."],
    ["a file too large to preview", { "/home/u/a.pdf": { byteLength: MAX_PREVIEW_BYTES + 1 } as Uint8Array }, null, "File too large to preview"],
  ])("%s shows Failed to load PDF with the reason", async (_what, files, fail, reason) => {
    pdf.fail = fail;
    const bridge = setup({ items: [stored("1", "a.pdf")], files });
    await open("a.pdf");
    const alert = await screen.findByRole("alert");
    expect(within(alert).getByText("Failed to load PDF")).toBeTruthy();
    expect(alert.textContent).toContain(reason);
    if (reason.startsWith("File too large")) expect(bridge.callsOf("plugin:fs|read_file")).toHaveLength(0);
  });

  it.each(["t.docx", "old.doc"])("%s goes through the DOCX converter and its HTML is sanitised", async (name) => {
    converted.html =
      '<h1>Title</h1><p onclick="alert(1)">Body<script>window.__pwned = 1</script></p>' +
      '<img src="http://remote.example/t.png"><img src="data:image/png;base64,AAAA" alt="inline">' +
      '<a href="javascript:alert(1)">bad</a><a href="https://example.com" target="_blank">good</a>' +
      '<p style="background:url(http://remote.example/bg)">styled</p><iframe src="https://x"></iframe><form><input></form>';
    setup({ items: [stored("1", name)], files: { [`/home/u/${name}`]: await makeDocx(paragraph("Body")) } });
    await open(name);
    const body = await screen.findByText("Body");
    const docx = body.closest(".lib-docx") as HTMLElement;
    expect(converted.calls).toBe(1);
    expect(docx.querySelector("h1")?.textContent).toBe("Title");
    expect(docx.querySelectorAll("script, iframe, form, input, [onclick], [style]")).toHaveLength(0);
    expect([...docx.querySelectorAll("img")].map((i) => i.getAttribute("src"))).toEqual([null, "data:image/png;base64,AAAA"]);
    expect([...docx.querySelectorAll("a")].map((a) => [a.getAttribute("href"), a.getAttribute("target")])).toEqual([
      [null, null],
      ["https://example.com", null],
    ]);
  });

  it("a DOCX that cannot be converted shows Failed to load document", async () => {
    converted.fail = true;
    setup({ items: [stored("1", "t.docx")], files: { "/home/u/t.docx": await makeDocx(paragraph("x")) } });
    await open("t.docx");
    const alert = await screen.findByRole("alert");
    expect(within(alert).getByText("Failed to load document")).toBeTruthy();
    expect(alert.textContent).toContain("central directory");
    expect(errors).toHaveBeenCalledWith("Failed to convert DOCX:", expect.anything());
  });

  it.each([
    ["300,000 paragraphs", () => makeDocx("<w:p/>".repeat(300_000)), "This document has more than 20,000 paragraphs, too many to preview."],
    ["bytes that are no package", async () => bytes(), "This file is not a DOCX document (it is not a ZIP package)."],
  ])("a DOCX of %s is refused with the bound's message before the converter sees it", async (_case, make, message) => {
    setup({ items: [stored("1", "big.docx")], files: { "/home/u/big.docx": await make() } });
    await open("big.docx");
    const alert = await screen.findByRole("alert");
    expect(within(alert).getByText("Failed to load document")).toBeTruthy();
    expect(alert.textContent).toContain(message);
    expect(converted.calls).toBe(0);
  });

  it("an image is shown from its bytes with its name as alternative text", async () => {
    const made: Blob[] = [];
    URL.createObjectURL = (b: Blob) => (made.push(b), "blob:lumra/1");
    URL.revokeObjectURL = () => {};
    setup({ items: [stored("1", "photo.png")], files: { "/home/u/photo.png": bytes(8) } });
    await open("photo.png");
    const img = await screen.findByAltText("photo.png");
    expect(img.getAttribute("src")).toBe("blob:lumra/1");
    expect(made[0].type).toBe("image/png");
    expect(made[0].size).toBe(8);
  });

  it("other types have no preview", async () => {
    setup({ items: [stored("1", "notes.txt")] });
    await open("notes.txt");
    expect(screen.getByText("Preview not available for TXT files")).toBeTruthy();
  });

  it("a file picked in a browser previews from its picked bytes; after a reload it says why it cannot", async () => {
    const picked = { id: "p1", name: "b.png", path: "", type: "Image", color: "#a855f7", dateAdded: "" };
    URL.createObjectURL = () => "blob:lumra/2";
    URL.revokeObjectURL = () => {};
    rememberPicked("p1", async () => bytes(3));
    setup({ items: [picked, { ...picked, id: "p2", name: "c.png" }] });
    await open("b.png");
    expect((await screen.findByAltText("b.png")).getAttribute("src")).toBe("blob:lumra/2");
    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    await open("c.png");
    expect((await screen.findByRole("alert")).textContent).toContain("added in a browser");
  });
});
