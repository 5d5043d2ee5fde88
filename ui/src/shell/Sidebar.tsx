import { FileText, Grid3x3, MessageSquareText, Moon, NotepadText, Rows2, Settings, Sun, Workflow, type LucideIcon } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import { flushSync } from "react-dom";
import { useLocation, useNavigate } from "react-router";

// Straight from their modules: the entry carries only what the shell draws.
import { LogoMark } from "../components/LogoMark";
import { Tooltip } from "../components/Tooltip";
import { isNavActive, leaveThen, NAV_ITEMS, RESETTABLE_PATHS } from "../services/navigation";
import { useTheme } from "../services/theme";

const ICONS: Record<string, LucideIcon> = {
  "/chat": MessageSquareText,
  "/projects": Rows2,
  "/documents": FileText,
  "/tables": Grid3x3,
  "/diagrams": Workflow,
  "/notes": NotepadText,
};

function NavButton({
  label,
  active,
  tooltip,
  onClick,
  children,
}: {
  label: string;
  active: boolean;
  tooltip: boolean;
  onClick: () => void;
  children: React.ReactNode;
}) {
  const button = (
    <button
      type="button"
      aria-label={label}
      aria-current={active ? "page" : undefined}
      className={active ? "shell-nav__item shell-nav__item--active" : "shell-nav__item"}
      onClick={onClick}
    >
      {children}
    </button>
  );
  return tooltip ? (
    <Tooltip content={label} side="right">
      {button}
    </Tooltip>
  ) : (
    button
  );
}

// The sidebar's eight tooltips took a large share of the shell's first
// render, so they mount when the pointer or the focus first enters the
// sidebar. That swaps each button for one inside its tooltip, at once
// (before the pointer's next event lands), and a button that held the
// focus hands it to its new self, whose tooltip then shows.
function useTooltipsOnFirstUse(sidebar: RefObject<HTMLElement | null>): boolean {
  const [armed, setArmed] = useState(false);
  const focused = useRef<string | null>(null);
  useEffect(() => {
    const el = sidebar.current;
    if (!el || armed) return;
    const arm = (e: Event) => {
      const target = e.target instanceof HTMLElement ? e.target : null;
      focused.current = e.type === "focusin" ? (target?.getAttribute("aria-label") ?? null) : null;
      flushSync(() => setArmed(true));
    };
    el.addEventListener("pointerover", arm);
    el.addEventListener("focusin", arm);
    return () => {
      el.removeEventListener("pointerover", arm);
      el.removeEventListener("focusin", arm);
    };
  }, [sidebar, armed]);
  useLayoutEffect(() => {
    const label = focused.current;
    focused.current = null;
    if (!armed || label === null || sidebar.current?.contains(document.activeElement)) return;
    const buttons = sidebar.current?.querySelectorAll<HTMLElement>("button") ?? [];
    [...buttons].find((b) => b.getAttribute("aria-label") === label)?.focus();
  }, [sidebar, armed]);
  return armed;
}

export function Sidebar({ onNavReset }: { onNavReset: () => void }) {
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const { themeMode, toggleTheme } = useTheme();
  const sidebar = useRef<HTMLElement>(null);
  const tooltip = useTooltipsOnFirstUse(sidebar);

  return (
    <aside className="shell-sidebar" ref={sidebar}>
      <div className="shell-sidebar__brand" data-drag-region>
        <LogoMark size={28} />
      </div>
      <nav className="shell-nav" aria-label="Main">
        {NAV_ITEMS.map((item) => {
          const Icon = ICONS[item.path];
          const active = isNavActive(item.path, pathname);
          return (
            <div key={item.path} className="shell-nav__slot">
              {item.dividerBefore && <div className="shell-nav__divider" aria-hidden="true" />}
              <NavButton
                label={item.label}
                active={active}
                tooltip={tooltip}
                onClick={() =>
                  leaveThen(() => {
                    if (pathname === item.path && RESETTABLE_PATHS.has(item.path)) onNavReset();
                    navigate(item.path);
                  })
                }
              >
                <Icon size={20} />
              </NavButton>
            </div>
          );
        })}
      </nav>
      <div className="shell-sidebar__footer">
        <div className="shell-nav__divider" aria-hidden="true" />
        <NavButton
          label="Settings"
          active={isNavActive("/settings", pathname)}
          tooltip={tooltip}
          onClick={() => leaveThen(() => navigate("/settings"))}
        >
          <Settings size={20} />
        </NavButton>
        <NavButton label="Toggle theme" active={false} tooltip={tooltip} onClick={toggleTheme}>
          {themeMode === "dark" ? <Sun size={20} /> : <Moon size={20} />}
        </NavButton>
      </div>
    </aside>
  );
}
