export { api, type ResearchHistoryOptions } from "./api";
export { callBackend, inAppWindow, listenBackend, normalizeExternalUrl, openExternalUrl } from "./backend";
export type { BridgeEvent, LumraBridge } from "./bridge";
