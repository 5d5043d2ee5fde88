// The Projects page's save loops live at module level: a navigation reset
// remounts the page, and two loops for one list would race again. Each
// keeps one write in flight per project and sends only the newest list
// waiting, so a slow older save can never land after a newer one.
import { api, callBackend } from "../api";
import { saveProjectTasks, type ProjectTask } from "../reminders/projectTasks";
import { createSaveWriter } from "../services/saveWriter";
import { ATTACHMENTS_NAMESPACE, storedForm, type StoredAttachments } from "./attachments";

export const projectTasksWriter = createSaveWriter<ProjectTask[]>({
  commands: {
    update: async (projectId, tasks) => {
      if (!(await saveProjectTasks(projectId, tasks))) throw new Error("The task list was not saved");
    },
  },
});

export const attachmentsWriter = createSaveWriter<StoredAttachments>({
  commands: { update: (projectId, list) => callBackend("kv_set", { namespace: ATTACHMENTS_NAMESPACE, key: projectId, value: storedForm(list) }) },
  onError: (_key, err) => console.error("Failed to save attachments:", err),
});

export const profileWriter = createSaveWriter<string>({
  commands: { update: (projectId, modelContext) => api.updateProject(projectId, undefined, undefined, undefined, modelContext) },
});
