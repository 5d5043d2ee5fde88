// A page of the browser journeys that drives the shared page helpers the
// way a library page does: a download, an upload and a diagram.
import { downloadBlob, safeFileName } from "../../../src/files/download";
import { runUploadFlow } from "../../../src/files/uploadFlow";
import { renderDiagram } from "../../../src/engines/graphics/mermaid";
import { api, pickFiles } from "../../../src/api";

interface JourneyState {
  violations: string[];
  download?: unknown;
  upload?: unknown;
  progress: string[];
  diagram?: string;
}

declare global {
  interface Window {
    __journey: JourneyState;
  }
}

const state: JourneyState = { violations: [], progress: [] };
window.__journey = state;
document.addEventListener("securitypolicyviolation", (e) => state.violations.push(`${e.violatedDirective}: ${e.sample}`));

const el = <T extends HTMLElement>(id: string) => document.getElementById(id) as T;
const done = (what: string) => (el<HTMLOutputElement>("state").value = what);

el("download").addEventListener("click", async () => {
  const title = el<HTMLTextAreaElement>("title").value;
  state.download = await downloadBlob(new Blob([`body of ${title}`], { type: "text/plain" }), `${safeFileName(title, "download")}.txt`);
  done("downloaded");
});

el("upload").addEventListener("click", async () => {
  state.upload = await runUploadFlow(
    {
      filters: [
        { name: "Documents", extensions: ["pdf", "txt", "md", "text", "csv"] },
        { name: "All Files", extensions: ["*"] },
      ],
      defaultName: "document",
      texts: {
        reading: "Reading file...",
        empty: "File is empty or could not be read.",
        asking: "Asking AI to structure the document...",
        creating: "Creating document...",
        failed: "Upload failed. Try again.",
        logLabel: "Upload document failed:",
      },
      emptyClearMs: 0,
      failedClearMs: 0,
      systemPrompt: "unused",
      maxTokens: 16,
      messagePrefix: "Raw extracted content from ",
      excerptChars: 30_000,
      create: async (title, content) => ({ title, content }),
      onProgress: (p) => state.progress.push(p.text),
    },
    {
      pick: (filters) => pickFiles({ multiple: false, filters }),
      extract: (b64, name) => api.extractFileText(b64, name),
      // No model in this journey: the answer is "nothing", so the file's own text is kept.
      oneShot: async () => ({ kind: "answer", content: "" }),
      wait: async () => {},
    },
  );
  done("uploaded");
});

el("diagram").addEventListener("click", async () => {
  const code = el<HTMLTextAreaElement>("title").value;
  try {
    const svg = await renderDiagram(code, { theme: "dark" });
    el("picture").innerHTML = svg;
    state.diagram = svg;
  } catch (err) {
    state.diagram = `error: ${err instanceof Error ? err.message : String(err)}`;
  }
  done("drawn");
});
