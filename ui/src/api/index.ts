export { api, CHANGED_ELSEWHERE, isChangedElsewhere, type ResearchHistoryOptions, type SpreadsheetFields } from "./api";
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
export type { CommandArgs, CommandName } from "./commands";
export type { FileFilter, PickedFile, PickOptions } from "./plugins";
