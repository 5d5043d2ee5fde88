// @vitest-environment jsdom
import { describe, expect, it } from "vitest";

import { downloadDocument } from "..";
import type { DownloadDeps } from "../../../../files/download";

// The desktop window: the shell says later whether the file was written, or never does.
function windowDownloads() {
  const answers: Array<(p: object) => void> = [];
  const clicked: string[] = [];
  const deps: DownloadDeps = {
    doc: document,
    inWindow: true,
    listen: async (_event, handler) => {
      answers.push(handler as (p: object) => void);
      return () => void answers.splice(answers.indexOf(handler as (p: object) => void), 1);
    },
    createUrl: () => "blob:lumra://localhost/export",
    revokeUrl: () => {},
    answerTimeoutMs: 120_000,
    revokeDelayMs: 1000,
  };
  document.body.addEventListener("click", (e) => {
    e.preventDefault();
    clicked.push((e.target as HTMLAnchorElement).download);
  });
  return { deps, answers, clicked };
}

const noPictures = { chart: async () => null, diagram: async () => null };
const offline = async () => {
  throw new Error("offline");
};

describe("an export's promise", () => {
  it("resolves once the download has started, before the window says how it ended", async () => {
    const { deps, answers, clicked } = windowDownloads();
    const started = await downloadDocument("<p>a</p>", "Notes", "md", {}, { renderers: noPictures, fetcher: offline, downloads: deps });
    expect(clicked).toEqual(["Notes.md"]);
    expect(started.fileName).toBe("Notes.md");
    let outcome: unknown = "pending";
    void started.outcome.then((o) => (outcome = o));
    await Promise.resolve();
    expect(outcome).toBe("pending");
    answers.forEach((a) => a({ url: "blob:lumra://localhost/export", saved: false, error: "Disk full" }));
    await expect(started.outcome).resolves.toEqual({ saved: false, error: "Disk full" });
    expect(answers).toHaveLength(0);
  });
});
