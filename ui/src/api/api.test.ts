// @vitest-environment jsdom
// The api table: the command each method calls and the argument object it
// sends, keys in order, as the bridge receives it.
import { describe, expect, it } from "vitest";

import { testBridge } from "../test/fakeBridge";
import { api, isChangedElsewhere } from "./api";
import { callBackend } from "./backend";

async function sent(call: () => Promise<unknown>): Promise<[string, string]> {
  const bridge = testBridge();
  bridge.calls = [];
  await call().catch(() => {});
  const [cmd, args] = bridge.calls[0];
  return [cmd, JSON.stringify(args)];
}

describe("api object", () => {
  it.each<[string, () => Promise<unknown>, string, string]>([
    ["getNotes", () => api.getNotes(5, "p"), "get_notes", '{"limit":5,"scopeId":"p"}'],
    ["getNotes with nothing", () => api.getNotes(), "get_notes", "{}"],
    ["createNote", () => api.createNote("t", "c", null), "create_note", '{"title":"t","content":"c","scopeId":null}'],
    ["updateNote keeps empty text", () => api.updateNote("n", "", ""), "update_note", '{"id":"n","title":"","content":""}'],
    ["assignNote", () => api.assignNote("n", undefined), "assign_note", '{"id":"n"}'],
    ["createDocument", () => api.createDocument("T", "doc", undefined, "s"), "create_document", '{"title":"T","docType":"doc","scopeId":"s"}'],
    ["updateNote with the stamp last seen", () => api.updateNote("n", undefined, "c", "2025-03-04T09:15:27.5+00:00"), "update_note", '{"id":"n","content":"c","expectedUpdatedAt":"2025-03-04T09:15:27.5+00:00"}'],
    ["updateDocument", () => api.updateDocument("d", "T", "C", "draft", { a: 1 }), "update_document", '{"id":"d","title":"T","content":"C","status":"draft","metadata":{"a":1}}'],
    ["updateDocument with the stamp last seen", () => api.updateDocument("d", undefined, "C", undefined, undefined, "t1"), "update_document", '{"id":"d","content":"C","expectedUpdatedAt":"t1"}'],
    ["updateSpreadsheet", () => api.updateSpreadsheet("s", { title: "T", data: { sheets: [] }, linkedDocId: null, linkedDocTitle: null }), "update_spreadsheet_cmd", '{"id":"s","title":"T","data":{"sheets":[]},"linkedDocId":null,"linkedDocTitle":null}'],
    ["updateSpreadsheet with the stamp last seen", () => api.updateSpreadsheet("s", { data: {} }, "t2"), "update_spreadsheet_cmd", '{"id":"s","data":{},"expectedUpdatedAt":"t2"}'],
    ["getProjects", () => api.getProjects(), "get_projects", "{}"],
    ["updateProject", () => api.updateProject("p", undefined, undefined, undefined, null), "update_project", '{"id":"p","modelContext":null}'],
    ["getScopedConversations absent scope", () => api.getScopedConversations(undefined, 100), "get_scoped_conversations", '{"scopeId":null,"limit":100}'],
    ["assignConversationToScope", () => api.assignConversationToScope("c", undefined), "assign_conversation_to_scope", '{"conversationId":"c","scopeId":null}'],
    ["tagConversation without note", () => api.tagConversation("c", "feedback"), "tag_conversation", '{"conversationId":"c","what":"feedback"}'],
    ["getResearchHistory defaults", () => api.getResearchHistory(), "get_research_history", '{"kind":null,"scopeId":null,"onlySaved":false,"limit":50}'],
    ["getResearchHistory given", () => api.getResearchHistory({ limit: 100, kind: "reading", onlySaved: true, scopeId: "p" }), "get_research_history", '{"kind":"reading","scopeId":"p","onlySaved":true,"limit":100}'],
    ["saveResearchEntry", () => api.saveResearchEntry("e", undefined, ["x"]), "save_research_entry", '{"entryId":"e","scopeId":null,"tags":["x"]}'],
    ["saveImage", () => api.saveImage({ bytesBase64: "AA==", extension: "png" }), "save_image", '{"bytesBase64":"AA==","extension":"png"}'],
    ["extractFileText", () => api.extractFileText("aGk=", "notes.txt"), "extract_file_text", '{"bytesBase64":"aGk=","fileName":"notes.txt"}'],
  ])("%s", async (_name, call, cmd, args) => {
    expect(await sent(call)).toEqual([cmd, args]);
  });

  it("tells a refused stale save from other failures by its text", () => {
    expect(isChangedElsewhere("Changed elsewhere: the stored note is newer than the copy being saved.")).toBe(true);
    expect(isChangedElsewhere("Query returned no rows")).toBe(false);
    expect(isChangedElsewhere(new Error("Changed elsewhere: the stored document is newer"))).toBe(true);
    expect(isChangedElsewhere("Failed: Changed elsewhere")).toBe(false);
    expect(isChangedElsewhere(undefined)).toBe(false);
  });

  it("passes the backend's answer and its error text through unchanged", async () => {
    const bridge = testBridge();
    bridge.on("get_notes", () => [{ id: "n1" }]);
    await expect(api.getNotes()).resolves.toEqual([{ id: "n1" }]);
    await expect(callBackend("get_storage_info")).rejects.toBe("Command get_storage_info not found");
  });
});
