// A one-field question in the page's own dialog (never the window's prompt,
// which blocks the page and is not offered by every webview). `ask` answers
// the trimmed text, or null when the dialog is cancelled; a check may keep
// the dialog open with a message.
import { useCallback, useRef, useState, type ReactNode } from "react";

import { Modal } from "../../../components/Modal";

export interface PromptRequest {
  title: string;
  initial?: string;
  /** An error text keeps the dialog open; null accepts the answer. */
  check?: (answer: string) => string | null;
  submitLabel?: string;
}

interface Pending extends PromptRequest {
  id: number;
  resolve: (answer: string | null) => void;
}

export type AskText = (request: PromptRequest) => Promise<string | null>;

const MAX_ANSWER = 8000;

function PromptForm({ pending, onDone }: { pending: Pending; onDone: (answer: string | null) => void }) {
  const [value, setValue] = useState(pending.initial ?? "");
  const [error, setError] = useState<string | null>(null);
  const field = useRef<HTMLInputElement>(null);
  const fieldId = "lumrae-prompt-field";
  return (
    <Modal
      open
      title={pending.title}
      onOpenChange={(open) => {
        if (!open) onDone(null);
      }}
      onOpenAutoFocus={(event) => {
        event.preventDefault();
        field.current?.focus();
        field.current?.select();
      }}
    >
      <form
        className="lumrae-prompt"
        onSubmit={(event) => {
          event.preventDefault();
          const answer = value.trim();
          const problem = answer === "" ? null : (pending.check?.(answer) ?? null);
          if (problem !== null) {
            setError(problem);
            return;
          }
          onDone(answer);
        }}
      >
        <label className="sr-only" htmlFor={fieldId}>
          {pending.title}
        </label>
        <input
          id={fieldId}
          ref={field}
          className="ds-input"
          value={value}
          maxLength={MAX_ANSWER}
          aria-invalid={error !== null}
          aria-describedby={error !== null ? `${fieldId}-error` : undefined}
          onChange={(event) => {
            setValue(event.target.value);
            setError(null);
          }}
        />
        {error !== null ? (
          <p id={`${fieldId}-error`} className="lumrae-prompt__error" role="alert">
            {error}
          </p>
        ) : null}
        <div className="lumrae-prompt__actions">
          <button type="button" className="ds-btn" onClick={() => onDone(null)}>
            Cancel
          </button>
          <button type="submit" className="ds-btn ds-btn--primary">
            {pending.submitLabel ?? "OK"}
          </button>
        </div>
      </form>
    </Modal>
  );
}

/** The dialog to mount, and the function that shows it. One question at a time; a new one cancels the open one. */
export function usePromptDialog(): { dialog: ReactNode; ask: AskText } {
  const [pending, setPending] = useState<Pending | null>(null);
  const current = useRef<Pending | null>(null);
  const asked = useRef(0);
  const ask = useCallback<AskText>(
    (request) =>
      new Promise((resolve) => {
        current.current?.resolve(null);
        asked.current += 1;
        const next = { ...request, id: asked.current, resolve };
        current.current = next;
        setPending(next);
      }),
    [],
  );
  const done = useCallback((answer: string | null) => {
    const open = current.current;
    current.current = null;
    setPending(null);
    open?.resolve(answer === "" ? null : answer);
  }, []);
  const dialog = pending ? <PromptForm key={pending.id} pending={pending} onDone={done} /> : null;
  return { dialog, ask };
}
