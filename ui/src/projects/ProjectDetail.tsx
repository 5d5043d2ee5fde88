// One project: the sidebar with the profile, counters and attachments, and
// the tabs. The task list and the attachments are whole lists saved over
// the stored ones, so neither takes a change until it has loaded for this
// project (a failed load shows its error and "Retry" instead).
import { ChevronLeft } from "lucide-react";
import { useCallback, useState } from "react";

import { callBackend } from "../api";
import { LoadFailed } from "../components/LoadFailed";
import { fetchProjectTasks, type ProjectTask } from "../reminders/projectTasks";
import type { ProjectInfo } from "../services/activeProject";
import { useGuardedLoad } from "../services/loadGuard";
import { AttachmentsSection } from "./AttachmentsSection";
import { ATTACHMENTS_NAMESPACE, readAttachments, type ScopeAttachment, type StoredAttachments } from "./attachments";
import { DocumentsTab, GraphicsTab, NotesTab, TablesTab } from "./LinkedTabs";
import { MraSection } from "./MraSection";
import { countLabel } from "./projectList";
import { TasksTab } from "./TasksTab";
import { useLinkedItems } from "./useLinkedItems";
import { attachmentsWriter, projectTasksWriter } from "./writers";

const TABS = ["reminders", "suggested", "documents", "tables", "notes", "graphics"] as const;
type Tab = (typeof TABS)[number];
const tabLabel = (t: Tab) => t[0].toUpperCase() + t.slice(1);

const loadAttachments = async (id: string) => {
  try {
    return readAttachments(await callBackend("kv_get", { namespace: ATTACHMENTS_NAMESPACE, key: id }));
  } catch (err) {
    console.error("Failed to load attachments:", err);
    throw err;
  }
};

const loadTasks = async (id: string) => {
  try {
    return await fetchProjectTasks(id);
  } catch (err) {
    console.error("Failed to load project tasks:", err);
    throw err;
  }
};

export interface ProjectDetailProps {
  projectId: string;
  project: ProjectInfo | null;
  refreshProjects: () => Promise<void>;
  onBack: () => void;
}

export function ProjectDetail({ projectId, project, refreshProjects, onBack }: ProjectDetailProps) {
  const [tab, setTab] = useState<Tab>("reminders");
  const tasksLoad = useGuardedLoad<ProjectTask[]>(projectId, loadTasks);
  const attachLoad = useGuardedLoad<StoredAttachments>(projectId, loadAttachments);
  const linked = useLinkedItems(projectId);
  const tasks = tasksLoad.value ?? [];
  const attachments = attachLoad.value?.items ?? [];

  const changeTasks = useCallback(
    (next: ProjectTask[]) => {
      if (!tasksLoad.guard.update(projectId, next)) return;
      void projectTasksWriter.save(projectId, next);
    },
    [projectId, tasksLoad.guard],
  );

  const changeAttachments = useCallback(
    (items: ScopeAttachment[]) => {
      const loaded = attachLoad.guard.state();
      if (loaded.status !== "loaded") return;
      const next = { items, unreadable: loaded.value.unreadable };
      if (!attachLoad.guard.update(projectId, next)) return;
      void attachmentsWriter.save(projectId, next);
    },
    [projectId, attachLoad.guard],
  );

  const stats: [number, string, string][] = [
    [linked.documents.length, "Document", "Documents"],
    [linked.notes.length, "Note", "Notes"],
    [linked.graphics.length, "Graphic", "Graphics"],
    [linked.spreadsheets.length, "Table", "Tables"],
    [tasks.length, "Task", "Tasks"],
  ];

  return (
    <div className="projects-detail">
      <aside className="projects-side">
        <div className="projects-side__top">
          <button type="button" className="ds-btn ds-btn--ghost ds-btn--sm" onClick={onBack}>
            <ChevronLeft size={14} aria-hidden /> Back
          </button>
          <h2 className="projects-side__name">{project?.name ?? ""}</h2>
        </div>
        <MraSection project={project} refreshProjects={refreshProjects} />
        <section className="projects-side__section" aria-label="Quick Stats">
          <h3 className="projects-side__heading">Quick Stats</h3>
          <div className="projects-stats">
            {stats.map(([n, one, many]) => (
              <div key={one} className="projects-stats__item">
                <span className="projects-stats__count">{n}</span>
                <span className="projects-stats__label">{countLabel(n, one, many)}</span>
              </div>
            ))}
          </div>
        </section>
        {attachLoad.error !== null && <LoadFailed error={attachLoad.error} onRetry={attachLoad.retry} />}
        <AttachmentsSection attachments={attachments} ready={attachLoad.loaded} onChange={changeAttachments} />
      </aside>
      <div className="projects-main">
        <div className="projects-tabs" role="tablist" aria-label="Project">
          {TABS.map((t) => (
            <button
              key={t}
              type="button"
              role="tab"
              id={`projects-tab-${t}`}
              aria-selected={tab === t}
              aria-controls="projects-tabpanel"
              className={`projects-tabs__tab${tab === t ? " projects-tabs__tab--active" : ""}`}
              onClick={() => setTab(t)}
            >
              {tabLabel(t)}
            </button>
          ))}
        </div>
        <div className="projects-tabpanel" id="projects-tabpanel" role="tabpanel" aria-labelledby={`projects-tab-${tab}`}>
          {tab === "reminders" && (
            <>
              {tasksLoad.error !== null && <LoadFailed error={tasksLoad.error} onRetry={tasksLoad.retry} />}
              <TasksTab tasks={tasks} ready={tasksLoad.loaded} onChange={changeTasks} />
            </>
          )}
          {tab === "suggested" && <p className="projects-empty">No suggestions right now. Check back later.</p>}
          {tab === "documents" && <DocumentsTab documents={linked.documents} />}
          {tab === "tables" && <TablesTab spreadsheets={linked.spreadsheets} />}
          {tab === "notes" && <NotesTab notes={linked.notes} />}
          {tab === "graphics" && <GraphicsTab graphics={linked.graphics} />}
        </div>
      </div>
    </div>
  );
}
