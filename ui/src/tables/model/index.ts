// The Tables page's plain state and the edits of its grid, bars, find and
// rules: pure functions over sheets, so every rule is tested without a page.
// One file per job; this index keeps the one import path the page uses.
export * from "./bounds";
export * from "./selection";
export * from "./writes";
export * from "./clipboard";
export * from "./fill";
export * from "./formats";
export * from "./find";
export * from "./sortFilter";
export * from "./statusBar";
export * from "./rules";
export * from "./sideChat";
export * from "./library";
