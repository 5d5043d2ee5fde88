// "Create a new project": name, the M.R.A. profile (new, or copied from an
// existing project) and key dates, which become milestone tasks.
import { X } from "lucide-react";
import { useEffect, useRef, useState } from "react";

import type { ExistingProfile, MraConfig } from "./mraConfig";
import { EMPTY_MRA } from "./mraConfig";
import { newKeyDate, type KeyDate } from "./projectList";

export interface ProjectDraft {
  name: string;
  mra: MraConfig;
  keyDates: KeyDate[];
}

export interface ProjectFormProps {
  profiles: ExistingProfile[];
  /** Answers whether the project was created (the form then closes). */
  onCreate: (draft: ProjectDraft) => Promise<boolean>;
  onClose: () => void;
}

export function ProjectForm({ profiles, onCreate, onClose }: ProjectFormProps) {
  const [name, setName] = useState("");
  const [mra, setMra] = useState<MraConfig>(EMPTY_MRA);
  const [tab, setTab] = useState<"new" | "existing">("new");
  const [chosen, setChosen] = useState<string | null>(null);
  const [keyDates, setKeyDates] = useState<KeyDate[]>([]);
  const [creating, setCreating] = useState(false);
  const nameRef = useRef<HTMLInputElement>(null);
  useEffect(() => nameRef.current?.focus(), []);

  const disabled = name.trim() === "" || (tab === "new" && mra.topic.trim() === "") || creating;
  const field = (key: keyof MraConfig) => (e: { target: { value: string } }) => setMra((m) => ({ ...m, [key]: e.target.value }));
  const setRow = (id: string, part: Partial<KeyDate>) => setKeyDates((rows) => rows.map((r) => (r.id === id ? { ...r, ...part } : r)));

  const create = async () => {
    if (name.trim() === "" || creating) return;
    setCreating(true);
    try {
      await onCreate({ name, mra, keyDates });
    } finally {
      setCreating(false);
    }
  };

  return (
    <section className="projects-form" aria-label="Create a new project">
      <h2 className="projects-form__title">Create a new project</h2>
      <label className="projects-field">
        <span className="projects-field__label">Project Name</span>
        <span className="projects-field__hint">What do you want to call this?</span>
        <input ref={nameRef} className="ds-input" placeholder="e.g. PhD Thesis, Q3 Launch, Series A Due Diligence" value={name} onChange={(e) => setName(e.target.value)} />
      </label>
      <div className="projects-form__tabs" role="tablist" aria-label="M.R.A.">
        {(["new", "existing"] as const).map((t) => (
          <button key={t} type="button" role="tab" aria-selected={tab === t} className={`projects-tabs__tab${tab === t ? " projects-tabs__tab--active" : ""}`} onClick={() => setTab(t)}>
            {t === "new" ? "New M.R.A." : "Use Existing"}
          </button>
        ))}
      </div>
      {tab === "new" ? (
        <div className="projects-form__mra">
          <label className="projects-field">
            <span className="projects-field__label">Topic</span>
            <span className="projects-field__hint">What subject area?</span>
            <input className="ds-input" placeholder="e.g. Cell Biology, Brand Identity, Investment Analysis" value={mra.topic} onChange={field("topic")} />
          </label>
          <label className="projects-field">
            <span className="projects-field__label">Industry</span>
            <span className="projects-field__hint">What field or domain?</span>
            <input className="ds-input" placeholder="e.g. Academic Research, Marketing, FinTech" value={mra.industry} onChange={field("industry")} />
          </label>
          <label className="projects-field">
            <span className="projects-field__label">Details</span>
            <span className="projects-field__hint">Context, instructions, references</span>
            <textarea
              className="ds-textarea"
              rows={3}
              placeholder="e.g. Second-year course on molecular biology; follow the lecturer's APA referencing and cite the set textbook."
              value={mra.details}
              onChange={field("details")}
            />
          </label>
        </div>
      ) : profiles.length === 0 ? (
        <p className="projects-empty">No saved M.R.A.s yet. Create your first one below.</p>
      ) : (
        <ul className="projects-form__profiles">
          {profiles.map((p) => (
            <li key={p.id}>
              <button
                type="button"
                aria-pressed={chosen === p.id}
                className={`projects-form__profile${chosen === p.id ? " projects-form__profile--chosen" : ""}`}
                onClick={() => {
                  setChosen(p.id);
                  setMra({ topic: p.topic, industry: p.industry, details: p.details });
                }}
              >
                <span className="projects-form__profile-topic">{p.topic}</span>
                <span className="projects-form__profile-industry">{p.industry}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
      <div className="projects-form__dates">
        <span className="projects-field__label">Key dates</span>
        <span className="projects-field__hint">Optional — deadlines become calendar reminders</span>
        {keyDates.map((r, i) => (
          <div key={r.id} className="projects-form__date-row">
            <input className="ds-input" aria-label={`Key date ${i + 1} label`} placeholder="e.g. First draft due, Submit application" value={r.label} onChange={(e) => setRow(r.id, { label: e.target.value })} />
            <input type="date" className="ds-input projects-form__date" aria-label={`Key date ${i + 1} date`} value={r.date} onChange={(e) => setRow(r.id, { date: e.target.value })} />
            <button type="button" className="ds-btn ds-btn--ghost ds-btn--sm" title="Remove date" aria-label="Remove date" onClick={() => setKeyDates((rows) => rows.filter((x) => x.id !== r.id))}>
              <X size={12} />
            </button>
          </div>
        ))}
        <button type="button" className="ds-btn ds-btn--ghost ds-btn--sm projects-form__add-date" onClick={() => setKeyDates((rows) => [...rows, newKeyDate()])}>
          + Add key date
        </button>
      </div>
      <div className="projects-form__actions">
        <button type="button" className="ds-btn ds-btn--primary" disabled={disabled} onClick={() => void create()}>
          {creating ? "Creating..." : "Create Project"}
        </button>
        <button type="button" className="ds-btn" onClick={onClose}>
          Cancel
        </button>
      </div>
    </section>
  );
}
