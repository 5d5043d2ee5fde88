// The router's routes, made from the path table: every page's code loads
// on first use (or earlier, when the entry page asked for it), and a
// redirect replaces the current history entry.
import { lazy } from "react";
import { Navigate, useParams, useRoutes, type RouteObject } from "react-router";

import { PATHS, type PageKey, type PathEntry } from "./pagePaths";
import { PAGES, type PageLoader } from "./pages";

// A page whose module has arrived is drawn in the same render; only one
// still on its way suspends. (A boundary that showed its fallback reveals
// the page no sooner than 300 ms after, whenever the module comes.)
function pageComponent(load: PageLoader) {
  const Lazy = lazy(load);
  return function Page() {
    const module = load.loaded();
    return module ? <module.default /> : <Lazy />;
  };
}

const PAGE_COMPONENTS = Object.fromEntries(Object.entries(PAGES).map(([key, load]) => [key, pageComponent(load)])) as Record<
  PageKey,
  ReturnType<typeof pageComponent>
>;

function Redirect({ to }: { to: Extract<PathEntry, { redirect: unknown }>["redirect"] }) {
  const params = useParams() as Record<string, string>;
  return <Navigate to={typeof to === "function" ? to(params) : to} replace />;
}

function element(entry: PathEntry) {
  if ("redirect" in entry) return <Redirect to={entry.redirect} />;
  const Page = PAGE_COMPONENTS[entry.page];
  return <Page />;
}

// Each route keeps its table entry in `handle`.
export const ROUTES: RouteObject[] = PATHS.map((entry) => ({ path: entry.path, element: element(entry), handle: entry }));

export function AppRoutes() {
  return useRoutes(ROUTES);
}
