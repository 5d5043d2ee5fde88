import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";

import { api } from "../api";

export interface ProjectInfo {
  id: string;
  name: string;
  description: string;
  domain: string;
  modelContext: string | null;
  createdAt: string;
  updatedAt: string;
}

interface ScopeRecord {
  id: string;
  name: string;
  description: string;
  domain?: string | null;
  model_context?: string | null;
  created_at: string;
  updated_at: string;
}

export function toProjectInfo(s: ScopeRecord): ProjectInfo {
  return {
    id: s.id,
    name: s.name,
    description: s.description,
    domain: s.domain ?? "",
    modelContext: s.model_context ?? null,
    createdAt: s.created_at,
    updatedAt: s.updated_at,
  };
}

export interface ActiveProjectValue {
  activeProject: ProjectInfo | null;
  projects: ProjectInfo[];
  setActiveProjectId: (id: string | null) => void;
  createProject: (name: string, description: string, domain: string, modelContext?: string | null) => Promise<ProjectInfo>;
  removeProject: (id: string) => Promise<void>;
  refreshProjects: () => Promise<void>;
}

// Offered until the first load ends; a project created meanwhile is made
// once the list is in, so it is counted against the stored list.
const PLACEHOLDER: Omit<ActiveProjectValue, "createProject"> = {
  activeProject: null,
  projects: [],
  setActiveProjectId: () => {},
  removeProject: async () => {},
  refreshProjects: async () => {},
};

const ActiveProjectContext = createContext<ActiveProjectValue | null>(null);

export function ActiveProjectProvider({ children }: { children: ReactNode }) {
  const [projects, setProjects] = useState<ProjectInfo[]>([]);
  const [activeId, setActiveId] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const projectsRef = useRef(projects);
  projectsRef.current = projects;
  const firstLoad = useRef<Promise<void> | null>(null);

  const refreshProjects = useCallback(async () => {
    try {
      const list = (await api.getProjects()) as ScopeRecord[];
      setProjects(Array.isArray(list) ? list.map(toProjectInfo) : []);
    } catch (err) {
      console.error("Failed to load projects:", err);
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    firstLoad.current = refreshProjects();
  }, [refreshProjects]);

  const createProject = useCallback(
    async (name: string, description: string, domain: string, modelContext?: string | null) => {
      await firstLoad.current;
      let record = (await api.createProject(name, description, domain)) as ScopeRecord;
      if (modelContext !== undefined) {
        record = (await api.updateProject(record.id, undefined, undefined, undefined, modelContext)) as ScopeRecord;
      }
      const info = toProjectInfo(record);
      const wasEmpty = projectsRef.current.length === 0;
      projectsRef.current = [...projectsRef.current, info];
      setProjects(projectsRef.current);
      if (wasEmpty) setActiveId(info.id);
      return info;
    },
    [],
  );

  const removeProject = useCallback(async (id: string) => {
    await api.deleteProject(id);
    setProjects((list) => list.filter((p) => p.id !== id));
    setActiveId((current) => (current === id ? null : current));
  }, []);

  const value = useMemo<ActiveProjectValue>(() => {
    if (loading) return { ...PLACEHOLDER, createProject };
    return {
      activeProject: projects.find((p) => p.id === activeId) ?? null,
      projects,
      setActiveProjectId: setActiveId,
      createProject,
      removeProject,
      refreshProjects,
    };
  }, [loading, projects, activeId, createProject, removeProject, refreshProjects]);

  return <ActiveProjectContext.Provider value={value}>{children}</ActiveProjectContext.Provider>;
}

export function useActiveProject(): ActiveProjectValue {
  const ctx = useContext(ActiveProjectContext);
  if (!ctx) throw new Error("useActiveProject must be used within ActiveProjectProvider");
  return ctx;
}
