// The shell's frame as the entry page draws it before any script has run:
// the build renders the shell's own sidebar here and writes it into the
// page's root element, so the first paint waits only for the page and its
// stylesheet. The route's active item and the top bar (no top bar on
// Settings) come with the interface, which replaces the frame in its first
// render (React empties the root as it draws), so nothing is drawn twice or
// goes blank in between. One copy per theme: the page's theme attribute,
// set before the body is parsed, shows the one whose toggle icon matches.
// Until then the frame is inert and out of the accessibility tree: its
// buttons only do something once the interface has taken over.
import { renderToStaticMarkup } from "react-dom/server";
import { MemoryRouter } from "react-router";

import { Sidebar } from "../shell/Sidebar";
import { ThemeProvider, type ThemeMode } from "../services/theme";

export const FRAME_ATTRIBUTE = "data-boot-frame";

const THEMES: ThemeMode[] = ["light", "dark"];

function frame(mode: ThemeMode): string {
  return renderToStaticMarkup(
    <div className="shell" {...{ [FRAME_ATTRIBUTE]: mode }} inert aria-hidden="true">
      {/* At "/" no item is the current page: the routed one marks itself. */}
      <MemoryRouter initialEntries={["/"]}>
        <ThemeProvider mode={mode}>
          <Sidebar onNavReset={() => {}} />
        </ThemeProvider>
      </MemoryRouter>
      <div className="shell-main" />
    </div>,
  );
}

// The theme script sets "dark" or "light"; anything else reads as light.
const SHOW_ONE =
  `html[data-theme="dark"] [${FRAME_ATTRIBUTE}="light"], ` +
  `html:not([data-theme="dark"]) [${FRAME_ATTRIBUTE}="dark"] { display: none; }`;

/** The markup for the root element: both theme copies and the rule that shows one. */
export function frameMarkup(): string {
  return `<style>${SHOW_ONE}</style>${THEMES.map(frame).join("")}`;
}
