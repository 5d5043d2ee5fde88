// The Projects page: the project list with search and the creation form,
// and one project's detail view. The projects themselves are the shell's
// (the active-project provider); opening one also makes it active.
import { useEffect, useMemo, useState } from "react";
import { useLocation, useNavigate } from "react-router";

import { RecordCard, RecordDeleteDialog, RecordEmpty, RecordLibrary, RecordRow, useRecordList } from "../components/recordLibrary";
import { useErrorToast } from "../components/toast";
import { useActiveProject, type ProjectInfo } from "../services/activeProject";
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
  const [formOpen, setFormOpen] = useState(false);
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
  // The projects are the shell's: it drops a deleted one from its own list.
  const list = useRecordList<ProjectInfo>({
    records: projects,
    filter: filterProjects,
    remove: (p) => removeProject(p.id),
    afterDelete: "none",
    onDeleteFailed: (error) => report("Couldn't delete project", error),
  });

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

  const isActive = (p: ProjectInfo) => activeProject?.id === p.id;
  const item = (p: ProjectInfo) => ({
    marker: { "data-project-id": p.id },
    title: p.name,
    status: isActive(p) ? { label: "Active", modifier: "in_progress" } : undefined,
    date: formatProjectDate(p.createdAt),
    openLabel: `Open ${p.name}`,
    onOpen: () => open(p),
    deleteLabel: `Delete project ${p.name}`,
    onDelete: () => list.askDelete(p),
  });

  return (
    <div className="docs-page docs-page--library projects-page">
      <RecordLibrary
        before={formOpen && <ProjectForm profiles={profiles} onCreate={create} onClose={() => setFormOpen(false)} />}
        view={list}
        searchPlaceholder="Search projects..."
        actions={
          <button type="button" className="docs-create-btn" aria-expanded={formOpen} onClick={() => setFormOpen((o) => !o)}>
            + New Project
          </button>
        }
        records={list.shown}
        empty={<RecordEmpty lines={["No projects yet", "Create your first project to get started"]} />}
        renderCard={(p) => (
          <RecordCard
            key={p.id}
            {...item(p)}
            className={`projects-card${isActive(p) ? " projects-card--active" : ""}`}
            previewClassName="projects-card__preview"
            badge={p.domain || "Project"}
          />
        )}
        renderRow={(p) => <RecordRow key={p.id} {...item(p)} type={p.domain || "\u2014"} />}
      />
      <RecordDeleteDialog list={list} title={() => "Delete project?"} message={(p) => `"${p?.name ?? ""}" will be permanently deleted. This cannot be undone.`} />
    </div>
  );
}
