import { beforeEach, describe, expect, it, vi } from "vitest";

import type { OneShotReply, OneShotRequest } from "../ai/oneShot";
import { excerpt, MAX_UPLOAD_BYTES, runUploadFlow, uploadExtension, uploadTitle, type UploadDeps, type UploadFlowOptions, type UploadProgress } from "./uploadFlow";

const TEXTS = {
  reading: "Reading file...",
  empty: "File is empty or could not be read.",
  asking: "Asking AI to structure the document...",
  creating: "Creating document...",
  failed: "Upload failed. Try again.",
  logLabel: "Upload document failed:",
};

function setup(file: { name: string; bytes: Uint8Array } | null, opts: { text?: string; extractError?: unknown; reply?: OneShotReply } = {}) {
  const progress: UploadProgress[] = [];
  const waits: number[] = [];
  const extracted: [string, string][] = [];
  const asked: OneShotRequest[] = [];
  const created: [string, string][] = [];
  const deps: UploadDeps = {
    pick: async () => (file ? [{ name: file.name, path: null, read: async () => file.bytes }] : null),
    extract: async (b64, name) => {
      extracted.push([b64, name]);
      if (opts.extractError !== undefined) throw opts.extractError;
      return { text: opts.text ?? "" };
    },
    oneShot: async (req) => {
      asked.push(req);
      return opts.reply ?? { kind: "answer", content: "# Structured" };
    },
    wait: async (ms) => void waits.push(ms),
  };
  const options: UploadFlowOptions<string> = {
    filters: [{ name: "Documents", extensions: ["pdf", "txt", "md", "text", "csv"] }],
    defaultName: "document",
    texts: TEXTS,
    emptyClearMs: 2000,
    failedClearMs: 2500,
    systemPrompt: "You are a document processor.",
    maxTokens: 1536,
    messagePrefix: "Raw extracted content from ",
    excerptChars: 30_000,
    create: async (title, content) => {
      created.push([title, content]);
      return "doc-1";
    },
    onProgress: (p) => void progress.push(p),
  };
  return { deps, options, progress, waits, extracted, asked, created };
}

const bytes = (s: string) => new TextEncoder().encode(s);

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});

describe("upload flow", () => {
  it("a picked file's bytes are extracted, structured in one call and created", async () => {
    const t = setup({ name: "q3_sales-report.txt", bytes: bytes("hi") }, { text: "Raw words" });
    await expect(runUploadFlow(t.options, t.deps)).resolves.toEqual({ status: "created", value: "doc-1" });
    expect(t.extracted).toEqual([["aGk=", "q3_sales-report.txt"]]);
    expect(t.asked).toEqual([
      { systemPrompt: "You are a document processor.", maxTokens: 1536, message: 'Raw extracted content from "q3_sales-report.txt" (txt file):\n\nRaw words' },
    ]);
    expect(t.created).toEqual([["q3 sales report", "# Structured"]]);
    expect(t.progress.map((p) => p.text)).toEqual([TEXTS.reading, TEXTS.asking, TEXTS.creating, ""]);
    expect(t.progress.at(-1)).toEqual({ fileName: null, text: "" });
  });

  it("a cancelled pick does nothing", async () => {
    const t = setup(null);
    await expect(runUploadFlow(t.options, t.deps)).resolves.toEqual({ status: "cancelled" });
    expect(t.progress).toEqual([]);
  });

  it("an empty file shows its text for the empty time and creates nothing", async () => {
    const t = setup({ name: "blank.txt", bytes: bytes("  ") }, { text: " \n " });
    await expect(runUploadFlow(t.options, t.deps)).resolves.toEqual({ status: "empty" });
    expect(t.progress).toEqual([
      { fileName: "blank.txt", text: TEXTS.reading },
      { fileName: "blank.txt", text: TEXTS.empty },
      { fileName: null, text: "" },
    ]);
    expect(t.waits).toEqual([2000]);
    expect(t.asked).toEqual([]);
    expect(t.created).toEqual([]);
  });

  it.each<[string, OneShotReply]>([
    ["an empty model answer", { kind: "answer", content: "" }],
    ["canned small talk", { kind: "canned", content: "Hello! How can I help?" }],
  ])("%s keeps the full raw text as the content", async (_name, reply) => {
    const raw = "r".repeat(40_000);
    const t = setup({ name: "long.md", bytes: bytes("x") }, { text: raw, reply });
    await runUploadFlow(t.options, t.deps);
    expect(t.asked[0].message.length).toBe('Raw extracted content from "long.md" (md file):\n\n'.length + 30_000);
    expect(t.created[0][1]).toBe(raw);
  });

  it.each<[string, Parameters<typeof setup>[1], string | RegExp]>([
    ["the extraction fails", { extractError: "File appears to be binary" }, "File appears to be binary"],
    ["the model is still loading", { text: "words", reply: { kind: "warming", content: "LUMRA is warming up" } }, "The local model is still loading"],
  ])("%s: the failure text shows for the failed time, is logged, and nothing is created", async (_name, opts, logged) => {
    const t = setup({ name: "a.pdf", bytes: bytes("x") }, opts);
    const outcome = await runUploadFlow(t.options, t.deps);
    expect(outcome.status).toBe("failed");
    expect(t.progress.slice(-2)).toEqual([
      { fileName: "a.pdf", text: TEXTS.failed },
      { fileName: null, text: "" },
    ]);
    expect(t.waits).toEqual([2500]);
    expect(t.created).toEqual([]);
    const [label, error] = vi.mocked(console.error).mock.calls.at(-1)!;
    expect(label).toBe("Upload document failed:");
    expect(String(error instanceof Error ? error.message : error)).toMatch(logged);
  });

  it("once the model could not start, its reason shows and is logged, and nothing is created", async () => {
    const reason = "The local model could not start: invalid magic characters. Everything else in LUMRA works normally — relaunch LUMRA to try again.";
    const t = setup({ name: "a.txt", bytes: bytes("x") }, { text: "words", reply: { kind: "unavailable", content: reason } });
    t.options.texts = { ...TEXTS, warming: "The local model is still loading. Try again in a moment." };
    await expect(runUploadFlow(t.options, t.deps)).resolves.toMatchObject({ status: "failed" });
    expect(t.progress.slice(-2)).toEqual([
      { fileName: "a.txt", text: reason },
      { fileName: null, text: "" },
    ]);
    expect(t.created).toEqual([]);
    const [, error] = vi.mocked(console.error).mock.calls.at(-1)!;
    expect((error as Error).message).toBe(reason);
  });

  it("a page's warm-up text shows in place of the failure text, and nothing is created", async () => {
    const t = setup({ name: "a.txt", bytes: bytes("x") }, { text: "words", reply: { kind: "warming", content: "LUMRA is warming up" } });
    t.options.texts = { ...TEXTS, warming: "The local model is still loading. Try again in a moment." };
    await expect(runUploadFlow(t.options, t.deps)).resolves.toMatchObject({ status: "failed" });
    expect(t.progress.slice(-2)).toEqual([
      { fileName: "a.txt", text: "The local model is still loading. Try again in a moment." },
      { fileName: null, text: "" },
    ]);
    expect(t.created).toEqual([]);
  });

  it("a file over 25 MiB is refused before it is sent", async () => {
    const t = setup({ name: "big.txt", bytes: new Uint8Array(MAX_UPLOAD_BYTES + 1) });
    const outcome = await runUploadFlow(t.options, t.deps);
    expect(outcome.status).toBe("failed");
    expect(t.extracted).toEqual([]);
  });
});

describe("upload names", () => {
  it.each([
    ["report.final.md", "report.final", "md"],
    ["my_notes-final.txt", "my notes final", "txt"],
    ["Report.PDF", "Report", "pdf"],
    ["README", "README", "txt"],
    [".env", ".env", "txt"],
  ])("%s → title %s, extension %s", (name, title, ext) => {
    expect(uploadTitle(name)).toBe(title);
    expect(uploadExtension(name)).toBe(ext);
  });

  it("the excerpt never ends in half an emoji", () => {
    // Counted in code points: the emoji is one character.
    expect(excerpt("ab😀cd", 2)).toBe("ab");
    expect(excerpt("ab😀cd", 3)).toBe("ab😀");
    expect(excerpt("ab😀cd", 4)).toBe("ab😀c");
    expect(excerpt("short", 30_000)).toBe("short");
  });
});
