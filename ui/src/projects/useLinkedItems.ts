// The project's documents, graphics, notes and tables, loaded in parallel
// whenever the project changes; an answer for an earlier project is dropped.
import { useEffect, useState } from "react";

import { api, callBackend } from "../api";
import type { DocumentSummary } from "../documents/model";
import { readProjectNotes, readSpreadsheets, splitDocuments, type NoteItem, type SpreadsheetItem } from "./linkedItems";

export interface LinkedItems {
  documents: DocumentSummary[];
  graphics: DocumentSummary[];
  notes: NoteItem[];
  spreadsheets: SpreadsheetItem[];
}

const NONE: LinkedItems = { documents: [], graphics: [], notes: [], spreadsheets: [] };

export function useLinkedItems(projectId: string | null): LinkedItems {
  const [items, setItems] = useState<LinkedItems>(NONE);
  useEffect(() => {
    setItems(NONE);
    if (projectId === null) return;
    let current = true;
    const apply = (part: Partial<LinkedItems>) => current && setItems((old) => ({ ...old, ...part }));
    api.getDocuments(projectId).then(
      (answer) => apply(splitDocuments(answer)),
      (err) => {
        console.error("Failed to load project documents:", err);
        apply({ documents: [], graphics: [] });
      },
    );
    api.getNotes(200, projectId).then(
      (answer) => apply({ notes: readProjectNotes(answer, projectId) }),
      (err) => {
        console.error("Failed to load project notes:", err);
        apply({ notes: [] });
      },
    );
    callBackend("get_spreadsheets", { scopeId: projectId }).then(
      (answer) => apply({ spreadsheets: readSpreadsheets(answer) }),
      (err) => {
        console.error("Failed to load project spreadsheets:", err);
        apply({ spreadsheets: [] });
      },
    );
    return () => {
      current = false;
    };
  }, [projectId]);
  return items;
}
