// The project's M.R.A. profile in the detail sidebar: shown, edited with an
// 800 ms autosave, saved by "Save", and written on leave. All writes go
// through one loop per project, so "Save" and an autosave never land out
// of order, and "Saved" shows only after the write succeeded.
import { useCallback, useEffect, useRef, useState } from "react";

import { registerFlushHandler } from "../services/flush";
import type { ProjectInfo } from "../services/activeProject";
import { EMPTY_MRA, readMraConfig, writeMraConfig, type MraConfig } from "./mraConfig";
import { profileWriter } from "./writers";

export const MRA_AUTOSAVE_MS = 800;
type SaveStatus = "idle" | "saving" | "saved" | "error";

export interface MraSectionProps {
  project: ProjectInfo | null;
  refreshProjects: () => Promise<void>;
}

export function MraSection({ project, refreshProjects }: MraSectionProps) {
  const projectId = project?.id ?? null;
  const modelContext = project?.modelContext ?? null;
  const [texts, setTexts] = useState<MraConfig>(EMPTY_MRA);
  const [editing, setEditing] = useState(false);
  const [status, setStatus] = useState<SaveStatus>("idle");
  const textsRef = useRef(texts);
  textsRef.current = texts;
  const editingRef = useRef(editing);
  editingRef.current = editing;
  const snapshot = useRef<MraConfig>(EMPTY_MRA);
  const lastSaved = useRef<string>("");
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const statusTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const idRef = useRef(projectId);
  idRef.current = projectId;
  const refreshRef = useRef(refreshProjects);
  refreshRef.current = refreshProjects;

  useEffect(() => {
    if (editingRef.current) return;
    setTexts(readMraConfig(modelContext));
    lastSaved.current = modelContext ?? "";
  }, [projectId, modelContext]);

  const cancelTimer = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };

  // Writes `config` unless it is what was last stored; answers whether the write succeeded.
  const write = useCallback(async (config: MraConfig, always: boolean): Promise<boolean> => {
    const id = idRef.current;
    if (id === null) return false;
    const text = writeMraConfig(config);
    if (!always && text === lastSaved.current) return true;
    lastSaved.current = text;
    await profileWriter.save(id, text);
    const state = profileWriter.stateOf(id);
    if (state?.state === "failed") {
      // Not stored: the next change or leave tries again.
      if (lastSaved.current === text) lastSaved.current = "";
      throw new Error(state.error);
    }
    void refreshRef.current();
    return true;
  }, []);

  const autosave = useCallback(() => {
    cancelTimer();
    write(textsRef.current, false).catch((err) => console.error("MRA autosave failed:", err));
  }, [write]);

  useEffect(() => {
    const off = registerFlushHandler(() => {
      if (timer.current !== null) autosave();
    });
    return () => {
      off();
      if (timer.current !== null) autosave();
      if (statusTimer.current !== null) clearTimeout(statusTimer.current);
    };
  }, [autosave]);

  const change = (key: keyof MraConfig, value: string) => {
    const next = { ...textsRef.current, [key]: value };
    textsRef.current = next;
    setTexts(next);
    cancelTimer();
    timer.current = setTimeout(autosave, MRA_AUTOSAVE_MS);
  };

  const showStatus = (next: SaveStatus, ms: number) => {
    setStatus(next);
    if (statusTimer.current !== null) clearTimeout(statusTimer.current);
    statusTimer.current = setTimeout(() => setStatus("idle"), ms);
  };

  const save = () => {
    cancelTimer();
    setStatus("saving");
    setEditing(false);
    write(textsRef.current, true).then(
      () => showStatus("saved", 2500),
      (err) => {
        console.error("Failed to save MRA config:", err);
        showStatus("error", 3000);
      },
    );
  };

  const cancel = () => {
    cancelTimer();
    const back = snapshot.current;
    textsRef.current = back;
    setTexts(back);
    setEditing(false);
    // An autosave may have stored the edit already: put the profile back too.
    write(back, false).catch((err) => console.error("MRA autosave failed:", err));
  };

  const row = (label: string, value: string, cut = false) => (
    <div className="projects-mra__row">
      <span className="projects-mra__label">{label}</span>
      <span className={`projects-mra__value${cut ? " projects-mra__value--cut" : ""}`}>{value || "\u2014"}</span>
    </div>
  );

  return (
    <section className="projects-side__section" aria-label="M.R.A. Summary">
      <h3 className="projects-side__heading">M.R.A. Summary</h3>
      {editing ? (
        <div className="projects-mra__form">
          <label className="projects-field">
            <span className="projects-field__label">Topic</span>
            <input className="ds-input" placeholder="e.g. Grant Writing" value={texts.topic} onChange={(e) => change("topic", e.target.value)} />
          </label>
          <label className="projects-field">
            <span className="projects-field__label">Industry</span>
            <input className="ds-input" placeholder="e.g. Non-profit" value={texts.industry} onChange={(e) => change("industry", e.target.value)} />
          </label>
          <label className="projects-field">
            <span className="projects-field__label">Details</span>
            <textarea className="ds-textarea" rows={4} placeholder="Context, instructions, constraints..." value={texts.details} onChange={(e) => change("details", e.target.value)} />
          </label>
          <div className="projects-mra__actions">
            <button type="button" className="ds-btn ds-btn--primary ds-btn--sm" disabled={status === "saving"} onClick={save}>
              {status === "saving" ? "Saving..." : "Save"}
            </button>
            <button type="button" className="ds-btn ds-btn--sm" onClick={cancel}>
              Cancel
            </button>
          </div>
        </div>
      ) : (
        <>
          {row("Topic", texts.topic)}
          {row("Industry", texts.industry)}
          {row("Details", texts.details, true)}
          <button
            type="button"
            className="ds-btn ds-btn--sm projects-mra__edit"
            disabled={projectId === null}
            onClick={() => {
              snapshot.current = textsRef.current;
              setEditing(true);
            }}
          >
            Edit M.R.A.
          </button>
        </>
      )}
      <div className="projects-mra__status" aria-live="polite">
        {status === "saving" && "Saving..."}
        {status === "saved" && <span className="projects-mra__saved">Saved</span>}
        {status === "error" && <span className="projects-mra__failed">Failed to save</span>}
      </div>
    </section>
  );
}
