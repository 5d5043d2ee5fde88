// Paths and the pages they show. Every page's code loads on first use; a
// redirect replaces the current history entry.
import { lazy } from "react";
import { Navigate, Route, Routes, useParams } from "react-router";
import { askForListEarly } from "../tables/earlyList";

const ChatPage = lazy(() => import("../chat/ChatPage"));
const SettingsPage = lazy(() => import("../settings/SettingsPage"));
const ProjectsPage = lazy(() => import("../pages/ProjectsPage"));
const DocumentsPage = lazy(() => import("../documents/DocumentsPage"));
const EditorPage = lazy(() => import("../pages/EditorPage"));
// The Tables page's list is asked for beside its code, not after it.
const TablesPage = lazy(() => {
  askForListEarly();
  return import("../tables/TablesPage");
});
const DiagramsPage = lazy(() => import("../pages/DiagramsPage"));
const NotesPage = lazy(() => import("../notes/NotesPage"));
const LibraryPage = lazy(() => import("../pages/LibraryPage"));

function DocumentToEditor() {
  const { id = "" } = useParams();
  return <Navigate to={`/editor/${encodeURIComponent(id)}`} replace />;
}

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/chat" element={<ChatPage />} />
      <Route path="/assistant" element={<Navigate to="/chat" replace />} />
      <Route path="/projects" element={<ProjectsPage />} />
      <Route path="/documents" element={<DocumentsPage />} />
      <Route path="/documents/:id" element={<DocumentToEditor />} />
      <Route path="/editor/:docId" element={<EditorPage />} />
      <Route path="/tables" element={<TablesPage />} />
      <Route path="/elements" element={<TablesPage />} />
      <Route path="/diagrams" element={<DiagramsPage />} />
      <Route path="/diagrams/:id" element={<DiagramsPage />} />
      <Route path="/presentations/*" element={<Navigate to="/documents" replace />} />
      <Route path="/notes" element={<NotesPage />} />
      <Route path="/settings" element={<SettingsPage />} />
      <Route path="/library" element={<LibraryPage />} />
      <Route path="*" element={<Navigate to="/chat" replace />} />
    </Routes>
  );
}
