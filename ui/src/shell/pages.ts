// Each page's module, loaded on first use: asked for at the page's first
// render, its files fetched earlier when the entry page asked for them. A
// new page is one line here and one in pagePaths.ts (vite.config.ts reads
// the keys and modules of this table for the entry page's early fetch).
import type { ComponentType } from "react";

import { askForListEarly } from "../tables/earlyList";
import type { PageKey } from "./pagePaths";

type PageModule = { default: ComponentType };

/** A page's module loader; `loaded()` is the module once it has arrived. */
export type PageLoader = (() => Promise<PageModule>) & { loaded: () => PageModule | null };

/** Loads a module once, however often it is asked for. */
function once(load: () => Promise<PageModule>): PageLoader {
  let loading: Promise<PageModule> | null = null;
  let loaded: PageModule | null = null;
  const get = () =>
    (loading ??= load().then((module) => {
      loaded = module;
      return module;
    }));
  return Object.assign(get, { loaded: () => loaded });
}

export const PAGES: Record<PageKey, PageLoader> = {
  chat: once(() => import("../chat/ChatPage")),
  projects: once(() => import("../projects/ProjectsPage")),
  documents: once(() => import("../documents/DocumentsPage")),
  editor: once(() => import("../editor/EditorPage")),
  // The Tables page's list is asked for beside its code, not after it.
  tables: once(() => {
    askForListEarly();
    return import("../tables/TablesPage");
  }),
  diagrams: once(() => import("../diagrams/DiagramsPage")),
  notes: once(() => import("../notes/NotesPage")),
  settings: once(() => import("../settings/SettingsPage")),
  library: once(() => import("../library/LibraryPage")),
};
