import { describe, expect, it, vi } from "vitest";

import { callRest, REST_ROUTES, restBody } from "./rest";

function fakeFetch(status = 200, body = "") {
  return vi.fn(async (_url: string, _init?: RequestInit) => new Response(body, { status }));
}

describe("REST routes", () => {
  it("has the 53 routes", () => {
    expect(Object.keys(REST_ROUTES)).toHaveLength(53);
  });

  it.each([
    ["get_research_history", {}, "/api/research?"],
    ["get_research_history", { kind: "search", scopeId: "p 1", onlySaved: true, limit: 50 }, "/api/research?kind=search&scope_id=p+1&saved=1&limit=50"],
    ["get_research_history", { kind: null, scopeId: null, onlySaved: false, limit: 50 }, "/api/research?limit=50"],
    ["get_scoped_conversations", { scopeId: null, limit: 100 }, "/api/conversations?unassigned=1"],
    ["get_scoped_conversations", { scopeId: "a&b" }, "/api/conversations?scope_id=a%26b"],
    ["get_notes", { limit: 0, scopeId: "x" }, "/api/notes"],
    ["get_notes", {}, "/api/notes"],
    ["get_notes", { limit: 20 }, "/api/notes?limit=20"],
    ["update_project", { id: "p1", name: "N", modelContext: "ctx" }, "/api/projects/p1"],
    ["get_documents", { scopeId: "" }, "/api/documents"],
    ["search_notes", { query: "a b?" }, "/api/notes/search?query=a%20b%3F"],
    ["read_image", { path: "/x/y.png" }, "/api/read-image?path=%2Fx%2Fy.png"],
    ["get_document", { id: "a/../b" }, "/api/documents/a%2F..%2Fb"],
  ])("%s %j -> %s", async (command, args, url) => {
    const fetcher = fakeFetch(200, "null");
    await callRest(command, args, fetcher as unknown as typeof fetch);
    expect(fetcher.mock.calls[0][0]).toBe(url);
  });

  it("sends bodies only for POST and PUT, with the renamed keys", async () => {
    const fetcher = fakeFetch(200, "{}");
    await callRest("update_project", { id: "p1", name: "N", modelContext: "ctx" }, fetcher as unknown as typeof fetch);
    const init = fetcher.mock.calls[0][1]!;
    expect(init.method).toBe("PUT");
    expect(init.body).toBe(JSON.stringify({ name: "N", modelContext: "ctx" }));
    expect(JSON.parse(restBody({ title: "T", docType: "note", content: "c", scopeId: "s" }))).toEqual({
      title: "T",
      content: "c",
      doc_type: "note",
      scope_id: "s",
    });
    expect(JSON.parse(restBody({ bytesBase64: "AA==", extension: "png" }))).toEqual({ extension: "png", bytes_base64: "AA==" });
    await callRest("delete_note", { id: "n" }, fetcher as unknown as typeof fetch);
    expect(fetcher.mock.calls[1][1]!.body).toBeUndefined();
    expect((fetcher.mock.calls[1][1]!.headers as Record<string, string>)["Content-Type"]).toBe("application/json");
  });

  it("answers errors as texts and an empty body as no value", async () => {
    await expect(callRest("cancel_chat", {})).rejects.toBe("Unknown command: cancel_chat");
    await expect(callRest("get_projects", {}, fakeFetch(500, "boom") as unknown as typeof fetch)).rejects.toBe("API error 500: boom");
    await expect(callRest("delete_note", { id: "n" }, fakeFetch(200, "") as unknown as typeof fetch)).resolves.toBeUndefined();
    await expect(callRest("get_projects", {}, fakeFetch(200, "[1]") as unknown as typeof fetch)).resolves.toEqual([1]);
  });
});
