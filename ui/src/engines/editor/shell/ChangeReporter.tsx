// Reports the editor's document to the page a short time after the user
// stops changing it, and once more when the editor goes away. The state is
// serialised only when a report is due: a key press only keeps the newest
// state and restarts the timer.
import { useLexicalComposerContext } from "@lexical/react/LexicalComposerContext";
import type { EditorState, LexicalEditor } from "lexical";
import { useEffect, useRef } from "react";

export const REPORT_QUIET_MS = 250;

export function serializeState(state: EditorState): string {
  return JSON.stringify(state.toJSON());
}

export interface ChangeReporterHandle {
  /** Reports at once when a change waits (after committing pending updates). */
  flush(): void;
}

/** Starts reporting `editor`'s changes; answers the reporter's handle and its stop (which reports what waits). */
export function startChangeReporter(
  editor: LexicalEditor,
  onChange: (json: string) => void,
  quietMs: number = REPORT_QUIET_MS,
): { handle: ChangeReporterHandle; stop: () => void } {
  let waiting: EditorState | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const report = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    const state = waiting;
    waiting = null;
    if (state) onChange(serializeState(state));
  };
  const unregister = editor.registerUpdateListener(({ editorState, dirtyElements, dirtyLeaves }) => {
    // A moved caret changes nothing that is stored.
    if (dirtyElements.size === 0 && dirtyLeaves.size === 0) return;
    waiting = editorState;
    if (timer !== null) clearTimeout(timer);
    // No quiet time: every change is reported as it is committed.
    if (quietMs <= 0) report();
    else timer = setTimeout(report, quietMs);
  });
  return {
    handle: {
      flush() {
        // An update queued by a block's field is committed first, so it is in the report.
        editor.update(() => {}, { discrete: true });
        report();
      },
    },
    stop() {
      unregister();
      report();
    },
  };
}

export interface ChangeReporterProps {
  onChange: (json: string) => void;
  quietMs?: number;
  /** Receives the handle while the reporter runs (null after). */
  handleRef?: { current: ChangeReporterHandle | null };
}

export function ChangeReporter({ onChange, quietMs = REPORT_QUIET_MS, handleRef }: ChangeReporterProps): null {
  const [editor] = useLexicalComposerContext();
  const latest = useRef(onChange);
  latest.current = onChange;
  useEffect(() => {
    const { handle, stop } = startChangeReporter(editor, (json) => latest.current(json), quietMs);
    if (handleRef) handleRef.current = handle;
    return () => {
      if (handleRef && handleRef.current === handle) handleRef.current = null;
      stop();
    };
  }, [editor, quietMs, handleRef]);
  return null;
}
