// The REST form of backend calls, for running the interface in a plain
// browser against an HTTP service that offers these routes under "/api".
// No part of the application serves them; inside the window and over the
// loopback bridge every call takes the bridge instead.

export type Args = Record<string, unknown>;
type Method = "GET" | "POST" | "PUT" | "DELETE";

interface Route {
  method: Method;
  path: (a: Args) => string;
}

// "Set": present and not empty, null, false or 0.
function isSet(v: unknown): boolean {
  return v !== undefined && v !== null && v !== "" && v !== false && v !== 0;
}

const q = (v: unknown) => encodeURIComponent(String(v));
// Path segments are encoded too, so a "/", "?" or "#" in a value cannot
// reach another route.
const seg = (v: unknown) => encodeURIComponent(String(v));

function researchQuery(a: Args): string {
  const params = new URLSearchParams();
  if (isSet(a.kind)) params.append("kind", String(a.kind));
  if (isSet(a.scopeId)) params.append("scope_id", String(a.scopeId));
  if (a.onlySaved === true) params.append("saved", "1");
  if (isSet(a.limit)) params.append("limit", String(a.limit));
  return `/research?${params.toString()}`;
}

export const REST_ROUTES: Record<string, Route> = {
  get_app_info: { method: "GET", path: () => "/app-info" },
  get_projects: { method: "GET", path: () => "/projects" },
  create_project: { method: "POST", path: () => "/projects" },
  update_project: { method: "PUT", path: (a) => `/projects/${seg(a.id)}` },
  delete_project: { method: "DELETE", path: (a) => `/projects/${seg(a.id)}` },
  get_project_tasks: { method: "GET", path: (a) => `/project-tasks/${seg(a.scopeId)}` },
  save_project_tasks: { method: "PUT", path: (a) => `/project-tasks/${seg(a.scopeId)}` },
  kv_get: { method: "GET", path: (a) => `/kv/${seg(a.namespace)}/${seg(a.key)}` },
  kv_set: { method: "PUT", path: (a) => `/kv/${seg(a.namespace)}/${seg(a.key)}` },
  get_documents: { method: "GET", path: (a) => (isSet(a.scopeId) ? `/documents?scope_id=${q(a.scopeId)}` : "/documents") },
  get_document: { method: "GET", path: (a) => `/documents/${seg(a.id)}` },
  create_document: { method: "POST", path: () => "/documents" },
  update_document: { method: "PUT", path: (a) => `/documents/${seg(a.id)}` },
  delete_document: { method: "DELETE", path: (a) => `/documents/${seg(a.id)}` },
  get_notes: { method: "GET", path: (a) => (isSet(a.limit) ? `/notes?limit=${String(a.limit)}` : "/notes") },
  get_note: { method: "GET", path: (a) => `/notes/${seg(a.id)}` },
  create_note: { method: "POST", path: () => "/notes" },
  update_note: { method: "PUT", path: (a) => `/notes/${seg(a.id)}` },
  delete_note: { method: "DELETE", path: (a) => `/notes/${seg(a.id)}` },
  search_notes: { method: "GET", path: (a) => `/notes/search?query=${q(a.query)}` },
  toggle_note_pin: { method: "PUT", path: (a) => `/notes/${seg(a.id)}` },
  assign_note: { method: "PUT", path: (a) => `/notes/${seg(a.id)}/assign` },
  get_library_items: { method: "GET", path: () => "/library-items" },
  chat_send: { method: "POST", path: () => "/chat" },
  chat_send_image: { method: "POST", path: () => "/chat" },
  list_directory: { method: "POST", path: () => "/fs/list" },
  read_file: { method: "POST", path: () => "/fs/read" },
  find_files: { method: "POST", path: () => "/fs/find" },
  submit_feedback: { method: "POST", path: () => "/feedback" },
  get_feedback_stats: { method: "GET", path: () => "/feedback/stats" },
  generate_image: { method: "POST", path: () => "/generate-image" },
  get_conversations: { method: "GET", path: () => "/conversations" },
  get_conversation_messages: { method: "GET", path: (a) => `/conversations/${seg(a.conversationId)}/messages` },
  delete_conversation: { method: "DELETE", path: (a) => `/conversations/${seg(a.conversationId)}` },
  rename_conversation: { method: "PUT", path: (a) => `/conversations/${seg(a.conversationId)}` },
  get_scoped_conversations: {
    method: "GET",
    path: (a) => (isSet(a.scopeId) ? `/conversations?scope_id=${q(a.scopeId)}` : "/conversations?unassigned=1"),
  },
  assign_conversation_to_scope: { method: "PUT", path: (a) => `/conversations/${seg(a.conversationId)}/assign` },
  tag_conversation: { method: "POST", path: (a) => `/conversations/${seg(a.conversationId)}/tag` },
  get_research_history: { method: "GET", path: researchQuery },
  save_research_entry: { method: "PUT", path: (a) => `/research/${seg(a.entryId)}` },
  delete_research_entry: { method: "DELETE", path: (a) => `/research/${seg(a.entryId)}` },
  get_spreadsheets: { method: "GET", path: (a) => (isSet(a.scopeId) ? `/spreadsheets?scope_id=${q(a.scopeId)}` : "/spreadsheets") },
  get_spreadsheet: { method: "GET", path: (a) => `/spreadsheets/${seg(a.id)}` },
  create_spreadsheet_cmd: { method: "POST", path: () => "/spreadsheets" },
  update_spreadsheet_cmd: { method: "PUT", path: (a) => `/spreadsheets/${seg(a.id)}` },
  delete_spreadsheet_cmd: { method: "DELETE", path: (a) => `/spreadsheets/${seg(a.id)}` },
  get_presentations: { method: "GET", path: () => "/presentations" },
  get_presentation: { method: "GET", path: (a) => `/presentations/${seg(a.id)}` },
  create_presentation: { method: "POST", path: () => "/presentations" },
  update_presentation: { method: "PUT", path: (a) => `/presentations/${seg(a.id)}` },
  delete_presentation: { method: "DELETE", path: (a) => `/presentations/${seg(a.id)}` },
  save_image: { method: "POST", path: () => "/save-image" },
  read_image: { method: "GET", path: (a) => `/read-image?path=${q(a.path)}` },
};

const RENAMED: Record<string, string> = { scopeId: "scope_id", docType: "doc_type", bytesBase64: "bytes_base64" };

export function restBody(args: Args | undefined): string {
  const body: Args = { ...(args ?? {}) };
  delete body.id;
  delete body.limit;
  delete body.query;
  for (const [from, to] of Object.entries(RENAMED)) {
    if (from in body) {
      body[to] = body[from];
      delete body[from];
    }
  }
  return JSON.stringify(body);
}

export async function callRest(command: string, args?: Args, fetcher: typeof fetch = fetch): Promise<unknown> {
  const route = REST_ROUTES[command];
  if (!route) throw `Unknown command: ${command}`;
  const url = `/api${route.path(args ?? {})}`;
  const init: RequestInit = { method: route.method, headers: { "Content-Type": "application/json" } };
  if (route.method === "POST" || route.method === "PUT") init.body = restBody(args);
  const res = await fetcher(url, init);
  const text = await res.text();
  if (res.status < 200 || res.status > 299) throw `API error ${res.status}: ${text}`;
  if (text === "") return undefined;
  return JSON.parse(text);
}
