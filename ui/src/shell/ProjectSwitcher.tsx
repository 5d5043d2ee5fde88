import { ChevronDown } from "lucide-react";
import { useNavigate } from "react-router";

import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "../components/DropdownMenu";
import { useActiveProject } from "../services/activeProject";

// The radio value standing for "no active project"; no project id looks like it.
const ALL_PROJECTS = "\u0000all";

export function ProjectSwitcher() {
  const { activeProject, projects, setActiveProjectId } = useActiveProject();
  const navigate = useNavigate();
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        {/* Named by what it shows (the active project), as a speech user would say it; the title tells its job. */}
        <button type="button" className="shell-topbar__switcher" title="Select project">
          <span className="truncate">{activeProject ? activeProject.name : "All Projects"}</span>
          <ChevronDown size={12} aria-hidden="true" />
        </button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        <DropdownMenuRadioGroup
          value={activeProject ? activeProject.id : ALL_PROJECTS}
          onValueChange={(v) => setActiveProjectId(v === ALL_PROJECTS ? null : v)}
        >
          <DropdownMenuRadioItem value={ALL_PROJECTS}>All Projects</DropdownMenuRadioItem>
          {projects.map((p) => (
            <DropdownMenuRadioItem key={p.id} value={p.id}>
              {p.name}
            </DropdownMenuRadioItem>
          ))}
        </DropdownMenuRadioGroup>
        <DropdownMenuSeparator />
        <DropdownMenuItem onSelect={() => navigate("/projects")}>+ New Project</DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
