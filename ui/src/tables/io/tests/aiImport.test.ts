import { describe, expect, it } from "vitest";

import type { OneShotRequest } from "../../../ai/oneShot";
import { runUploadFlow, type UploadDeps, type UploadProgress } from "../../../files/uploadFlow";
import { raws } from "../../../engines/sheets/ops/test-sheets";
import { DATA_EXTRACTION_PROMPT, replyRows, stripCodeFences, TABLE_UPLOAD, workbookFromReply } from "../aiImport";

const cellsOf = (reply: string) => {
  const wb = workbookFromReply("t", reply);
  return wb && raws(wb.sheets[0]);
};

describe("the model's answer read as a sheet", () => {
  it.each([
    ["a quoted field keeps its comma in one cell", 'Name,Team\n"Ada Lovelace","a, b"', { A1: "Name", B1: "Team", A2: "Ada Lovelace", B2: "a, b" }],
    ["doubled quotes inside quotes are one quote", 'Quote\n"she said ""yes"""', { A1: "Quote", A2: 'she said "yes"' }],
    ["blank lines are dropped, so rows close up", "a,b\n\n   \nc,d\n", { A1: "a", B1: "b", A2: "c", B2: "d" }],
    ["fields are trimmed and empty ones skipped", " a , ,c \r\n1,2,3", { A1: "a", C1: "c", A2: "1", B2: "2", C2: "3" }],
    ["an answer that is no CSV is cut at every comma", "Here is your data, as asked\nsemi;colons;stay", { A1: "Here is your data", B1: "as asked", A2: "semi;colons;stay" }],
    ["a stray quote inside a field stays", 'He said "hi" there, ok', { A1: 'He said "hi" there', B1: "ok" }],
  ])("%s", (_name, reply, expected) => {
    expect(cellsOf(reply)).toEqual(expected);
  });

  it("a quote left open spoils only its own line, which is cut at every comma", () => {
    expect(cellsOf('Field,Value\n"Name,Ada\nCity,"Paris"')).toEqual({ A1: "Field", B1: "Value", A2: "Name", B2: "Ada", A3: "City", B3: "Paris" });
  });

  it("a reply wrapped in a CSV code fence imports without the fence lines", () => {
    const reply = "```csv\nName,Age\nAl,3\n```";
    expect(cellsOf(reply)).toEqual({ A1: "Name", B1: "Age", A2: "Al", B2: "3" });
  });

  it.each([
    ["```csv\na,b\n```", "a,b"],
    ["```\na,b\n```\n", "a,b"],
    ["  ```csv   \na\n```  ", "a"],
    ["before\n```csv\nx\n```\nafter", "before\nx\nafter"],
    ["no fence", "no fence"],
  ])("fences are removed from %j", (reply, expected) => {
    expect(stripCodeFences(reply)).toBe(expected);
  });

  it("an answer without a line of text makes no workbook", () => {
    for (const reply of ["", "  \n\n", "```csv\n```"]) expect(workbookFromReply("t", reply)).toBeNull();
  });

  it("the rows are read whole, so a quoted line break stays in its cell", () => {
    expect(replyRows('a,"one\ntwo"\nb,c')).toEqual([["a", "one\ntwo"], ["b", "c"]]);
  });
});

describe("the upload as the library's dialog runs it", () => {
  function deps(reply: string, requests: OneShotRequest[]): UploadDeps {
    return {
      pick: async () => [{ name: "/home/me/my_data-2024.txt", path: null, read: async () => new TextEncoder().encode("x") }],
      extract: async () => ({ text: "raw data, from the file" }),
      oneShot: async (request) => {
        requests.push(request);
        return { kind: "answer", content: reply };
      },
      wait: async () => {},
    };
  }

  it("asks with the extraction prompt and makes a workbook titled from the file name", async () => {
    const requests: OneShotRequest[] = [];
    const progress: UploadProgress[] = [];
    const outcome = await runUploadFlow(
      { ...TABLE_UPLOAD, create: async (title, content) => workbookFromReply(title, content), onProgress: (p) => progress.push(p) },
      deps('```csv\nCity,Note\nParis,"big, old"\n```', requests),
    );
    expect(outcome.status).toBe("created");
    const wb = outcome.status === "created" ? outcome.value : null;
    expect(wb?.title).toBe("my data 2024");
    expect(raws(wb!.sheets[0])).toEqual({ A1: "City", B1: "Note", A2: "Paris", B2: "big, old" });
    expect(requests).toEqual([
      { systemPrompt: DATA_EXTRACTION_PROMPT, maxTokens: 1536, message: 'Raw content from "my_data-2024.txt" (txt file):\n\nraw data, from the file' },
    ]);
    expect(progress.map((p) => p.text)).toEqual(["Reading file...", "Asking AI to extract tabular data...", "Importing spreadsheet data...", ""]);
  });

  it("with no answer from the model the file's own text becomes the rows", async () => {
    const outcome = await runUploadFlow({ ...TABLE_UPLOAD, create: async (t, c) => workbookFromReply(t, c), onProgress: () => {} }, deps("", []));
    expect(outcome.status === "created" && raws(outcome.value!.sheets[0])).toEqual({ A1: "raw data", B1: "from the file" });
  });
});
