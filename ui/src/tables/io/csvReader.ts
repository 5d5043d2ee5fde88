// Reading a CSV file into cells in the page's worker, or on the page itself
// where no worker can be started (the reading is bounded either way).
/// <reference types="vite/client" />
import { readBlob } from "../../api/plugins";
import workerUrl from "./csvCells.worker?worker&url";
import { type CsvCellBounds, type CsvCells, csvCells } from "./csvCells";

async function onThisThread(file: Blob, bounds: CsvCellBounds): Promise<CsvCells> {
  let text: string;
  try {
    text = new TextDecoder("utf-8").decode(await readBlob(file));
  } catch (err) {
    return { ok: false, error: `The file could not be read: ${err instanceof Error ? err.message : String(err)}` };
  }
  return csvCells(text, bounds);
}

export async function readCsvCells(file: Blob, bounds: CsvCellBounds): Promise<CsvCells> {
  if (typeof Worker === "undefined") return onThisThread(file, bounds);
  let worker: Worker;
  try {
    worker = new Worker(workerUrl, { type: "module" });
  } catch {
    return onThisThread(file, bounds);
  }
  return new Promise<CsvCells>((resolve) => {
    worker.onmessage = (event: MessageEvent<CsvCells>) => {
      worker.terminate();
      resolve(event.data);
    };
    // A worker that cannot load or fails: the page reads the file itself.
    worker.onerror = (event) => {
      event.preventDefault();
      worker.terminate();
      resolve(onThisThread(file, bounds));
    };
    worker.postMessage({ file, bounds });
  });
}
