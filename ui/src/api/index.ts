export { api, type ResearchHistoryOptions } from "./api";
export {
  callBackend,
  inAppWindow,
  listenBackend,
  normalizeExternalUrl,
  openExternalUrl,
  pageBridge,
  pickFiles,
  sendNotification,
  transport,
} from "./backend";
export type { BridgeEvent, BridgeTransport, LumraBridge } from "./bridge";
export type { FileFilter, PickedFile, PickOptions } from "./plugins";
