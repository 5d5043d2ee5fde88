// The Projects page: the project list with search and the creation form,
// and one project's detail view. The projects themselves are the shell's
// (the active-project provider); opening one also makes it active.
import { Grid2x2, List, X } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { useLocation, useNavigate } from "react-router";

import { CardOpen } from "../components/CardOpen";
import { ConfirmDialog } from "../components/ConfirmDialog";
import { useErrorToast } from "../components/toast";
import { useActiveProject, type ProjectInfo } from "../shell/activeProject";
import "../styles/docs.css";
import "./projects.css";
import { existingProfiles, trimMra, writeMraConfig } from "./mraConfig";
import { ProjectDetail } from "./ProjectDetail";
import { ProjectForm, type ProjectDraft } from "./ProjectForm";
import { filterProjects, formatProjectDate } from "./projectList";
import { milestoneTasks } from "./taskEdits";
import { projectTasksWriter } from "./writers";

export default function ProjectsPage() {
  const { activeProject, projects, setActiveProjectId, createProject, removeProject, refreshProjects } = useActiveProject();
  const { report } = useErrorToast();
  const location = useLocation();
  const navigate = useNavigate();
  const [viewMode, setViewMode] = useState<"grid" | "list">("grid");
  const [search, setSearch] = useState("");
  const [formOpen, setFormOpen] = useState(false);
  const [pendingDelete, setPendingDelete] = useState<ProjectInfo | null>(null);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  // The project named in the address, made active once the list knows it.
  const [toActivate, setToActivate] = useState<string | null>(null);

  useEffect(() => {
    const id = new URLSearchParams(location.search).get("project");
    if (id === null) return;
    setSelectedId(id);
    setToActivate(id);
    navigate("/projects", { replace: true });
    // Read once, on arrival.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    if (toActivate !== null && projects.some((p) => p.id === toActivate)) {
      setActiveProjectId(toActivate);
      setToActivate(null);
    }
  }, [toActivate, projects, setActiveProjectId]);

  const profiles = useMemo(() => existingProfiles(projects), [projects]);
  const shown = useMemo(() => filterProjects(projects, search), [projects, search]);

  const open = (p: ProjectInfo) => {
    setActiveProjectId(p.id);
    setSelectedId(p.id);
  };

  const create = async (draft: ProjectDraft): Promise<boolean> => {
    const mra = trimMra(draft.mra);
    try {
      const project = await createProject(draft.name.trim(), mra.details, mra.industry, writeMraConfig(mra));
      const milestones = milestoneTasks(draft.keyDates);
      if (milestones.length > 0) void projectTasksWriter.save(project.id, milestones);
      setFormOpen(false);
      return true;
    } catch (err) {
      report("Couldn't create project", err);
      return false;
    }
  };

  const confirmDelete = async () => {
    const target = pendingDelete;
    setPendingDelete(null);
    if (!target) return;
    try {
      await removeProject(target.id);
    } catch (err) {
      report("Couldn't delete project", err);
    }
  };

  if (selectedId !== null) {
    return (
      <div className="docs-page projects-page">
        <ProjectDetail
          key={selectedId}
          projectId={selectedId}
          project={projects.find((p) => p.id === selectedId) ?? null}
          refreshProjects={refreshProjects}
          onBack={() => setSelectedId(null)}
        />
      </div>
    );
  }

  const del = (p: ProjectInfo, className: string) => (
    <button
      type="button"
      className={className}
      aria-label={`Delete project ${p.name}`}
      onClick={(e) => {
        e.stopPropagation();
        setPendingDelete(p);
      }}
    >
      <X size={12} />
    </button>
  );

  return (
    <div className="docs-page docs-page--library projects-page">
      <div className="docs-library">
        {formOpen && <ProjectForm profiles={profiles} onCreate={create} onClose={() => setFormOpen(false)} />}
        <div className="docs-library__controls">
          <div className="docs-library__view-toggle">
            <button type="button" title="Grid view" aria-label="Grid view" className={`docs-view-btn${viewMode === "grid" ? " active" : ""}`} onClick={() => setViewMode("grid")}>
              <Grid2x2 size={14} />
            </button>
            <button type="button" title="List view" aria-label="List view" className={`docs-view-btn${viewMode === "list" ? " active" : ""}`} onClick={() => setViewMode("list")}>
              <List size={14} />
            </button>
          </div>
          <input className="docs-library__search" placeholder="Search projects..." aria-label="Search projects" value={search} onChange={(e) => setSearch(e.target.value)} />
          <div className="docs-create-banner__buttons">
            <button type="button" className="docs-create-btn" aria-expanded={formOpen} onClick={() => setFormOpen((o) => !o)}>
              + New Project
            </button>
          </div>
        </div>
        {shown.length === 0 ? (
          <div className="docs-library__empty">
            <div>No projects yet</div>
            <div>Create your first project to get started</div>
          </div>
        ) : viewMode === "grid" ? (
          <div className="docs-library__grid">
            {shown.map((p) => {
              const active = activeProject?.id === p.id;
              return (
                <div key={p.id} className={`docs-card projects-card${active ? " projects-card--active" : ""}`} data-project-id={p.id}>
                  <div className="docs-card__preview projects-card__preview">
                    <span className="docs-card__type-badge">{p.domain || "Project"}</span>
                  </div>
                  <div className="docs-card__info">
                    <div className="docs-card__title">{p.name}</div>
                    <div className="docs-card__meta">
                      {active ? <span className="docs-card__status docs-card__status--in_progress">Active</span> : <span />}
                      <span className="docs-card__date">{formatProjectDate(p.createdAt)}</span>
                    </div>
                  </div>
                  <CardOpen label={`Open ${p.name}`} onOpen={() => open(p)} />
                  {del(p, "docs-card__delete")}
                </div>
              );
            })}
          </div>
        ) : (
          <div className="docs-library__list">
            {shown.map((p) => {
              const active = activeProject?.id === p.id;
              return (
                <div key={p.id} className="docs-list-item" data-project-id={p.id}>
                  <span className="docs-list-item__title">{p.name}</span>
                  <span className="docs-list-item__type">{p.domain || "\u2014"}</span>
                  {active && <span className="docs-list-item__status docs-list-item__status--in_progress">Active</span>}
                  <span className="docs-list-item__date">{formatProjectDate(p.createdAt)}</span>
                  <CardOpen label={`Open ${p.name}`} onOpen={() => open(p)} />
                  {del(p, "docs-list-item__delete")}
                </div>
              );
            })}
          </div>
        )}
      </div>
      <ConfirmDialog
        open={pendingDelete !== null}
        title="Delete project?"
        message={`"${pendingDelete?.name ?? ""}" will be permanently deleted. This cannot be undone.`}
        onConfirm={() => void confirmDelete()}
        onCancel={() => setPendingDelete(null)}
      />
    </div>
  );
}
