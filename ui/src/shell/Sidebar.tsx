import { FileText, Grid3x3, MessageSquareText, Moon, NotepadText, Rows2, Settings, Sun, Workflow, type LucideIcon } from "lucide-react";
import { useLocation, useNavigate } from "react-router";

import { LogoMark, Tooltip } from "../components";
import { isNavActive, NAV_ITEMS, RESETTABLE_PATHS } from "./navigation";
import { useTheme } from "./theme";

const ICONS: Record<string, LucideIcon> = {
  "/chat": MessageSquareText,
  "/projects": Rows2,
  "/documents": FileText,
  "/tables": Grid3x3,
  "/diagrams": Workflow,
  "/notes": NotepadText,
};

function NavButton({ label, active, onClick, children }: { label: string; active: boolean; onClick: () => void; children: React.ReactNode }) {
  return (
    <Tooltip content={label} side="right">
      <button
        type="button"
        aria-label={label}
        aria-current={active ? "page" : undefined}
        className={active ? "shell-nav__item shell-nav__item--active" : "shell-nav__item"}
        onClick={onClick}
      >
        {children}
      </button>
    </Tooltip>
  );
}

export function Sidebar({ onNavReset }: { onNavReset: () => void }) {
  const { pathname } = useLocation();
  const navigate = useNavigate();
  const { themeMode, toggleTheme } = useTheme();

  return (
    <aside className="shell-sidebar">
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
                onClick={() => {
                  if (pathname === item.path && RESETTABLE_PATHS.has(item.path)) onNavReset();
                  navigate(item.path);
                }}
              >
                <Icon size={20} />
              </NavButton>
            </div>
          );
        })}
      </nav>
      <div className="shell-sidebar__footer">
        <div className="shell-nav__divider" aria-hidden="true" />
        <NavButton label="Settings" active={isNavActive("/settings", pathname)} onClick={() => navigate("/settings")}>
          <Settings size={20} />
        </NavButton>
        <NavButton label="Toggle theme" active={false} onClick={toggleTheme}>
          {themeMode === "dark" ? <Sun size={20} /> : <Moon size={20} />}
        </NavButton>
      </div>
    </aside>
  );
}
