// The CSV reader off the page's thread: a large file is read, decoded and
// parsed here while the page stays responsive. One message in (the file
// and the sheet's bounds), one answer out.
import { csvCells, type CsvCellBounds, type CsvCells } from "./csvCells";

self.onmessage = async (event: MessageEvent<{ file: Blob; bounds: CsvCellBounds }>) => {
  const { file, bounds } = event.data;
  let answer: CsvCells;
  try {
    // UTF-8, a byte order mark dropped; a byte that is no UTF-8 reads as U+FFFD.
    answer = csvCells(new TextDecoder("utf-8").decode(await file.arrayBuffer()), bounds);
  } catch (err) {
    answer = { ok: false, error: `The file could not be read: ${err instanceof Error ? err.message : String(err)}` };
  }
  self.postMessage(answer);
};
