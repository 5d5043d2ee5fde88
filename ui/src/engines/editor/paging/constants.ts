// Timings and bounds of the page reflow.
export const FIRST_PASS_MS = 500;
export const QUIET_MS = 350;
export const FOLLOW_UP_MS = 120;
/** New pages one pass may create, so a long paste grows the document in steps. */
export const MAX_NEW_PAGES_PER_PASS = 8;
/** Room a block must leave on the page it is pulled back to. */
export const PULL_BACK_SLACK = 4;
/** Passes after one change while the document grows by its new pages; a layout that never settles stops here. */
export const MAX_PASSES_PER_CHANGE = 40;
export const MIN_TAIL_HEIGHT = 8;
export const REFLOW_TAG = "reflow";
export const TEMP_ID_PREFIX = "__reflow_";
export const LIST_INDEX_PREFIX = "__domidx:";
