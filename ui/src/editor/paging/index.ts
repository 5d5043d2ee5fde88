// Paged layout: the plugins the editor mounts, and the page commands, rail
// and setup panel for the editor shell.
export { FirstPageWrap } from "./FirstPageWrap";
export { PageReflow } from "./PageReflow";
export { insertPageBreak, addPage, duplicatePage, deletePage } from "./pageCommands";
export { PagesRail } from "./PagesRail";
export { PageSetupPanel } from "./PageSetupPanel";
