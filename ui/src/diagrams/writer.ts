// The page's one writer of diagram and chart documents, at module level: a
// navigation reset remounts the page, and the writes of a leaving editor
// must still land in order with those of the next one.
import { api } from "../api";
import { createSaveWriter } from "../services/saveWriter";

export interface DiagramWrite {
  title: string;
  content: string;
}

export const diagramWriter = createSaveWriter<DiagramWrite>({
  commands: { update: (id, value) => api.updateDocument(id, value.title, value.content) },
});
