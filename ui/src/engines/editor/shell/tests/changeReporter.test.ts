// @vitest-environment jsdom
import { createEmptyHistoryState, registerHistory } from "@lexical/history";
import { $createParagraphNode, $createTextNode, $getRoot, createEditor, UNDO_COMMAND, type LexicalEditor } from "lexical";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { EDITOR_NODES } from "../../editorNodes";
import { REPORT_QUIET_MS, startChangeReporter } from "../ChangeReporter";

function editorWith(text: string, withHistory = false): LexicalEditor {
  const editor = createEditor({ nodes: EDITOR_NODES, onError: (e) => { throw e; } });
  if (withHistory) registerHistory(editor, createEmptyHistoryState(), 0);
  editor.update(() => $getRoot().append($createParagraphNode().append($createTextNode(text))), { discrete: true });
  return editor;
}

const typeKey = (editor: LexicalEditor, key: string, discrete = true) => {
  const add = () => void $getRoot().getLastDescendant()?.insertAfter($createTextNode(key));
  if (discrete) editor.update(add, { discrete: true });
  else editor.update(add);
};

const textOf = (json: string) => JSON.stringify(JSON.parse(json).root).match(/"text":"([^"]*)"/g)?.join("") ?? "";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("the editor's change reports", () => {
  it("serialises once per quiet time, not per key, with the newest state", () => {
    const editor = editorWith("a");
    const toJSON = vi.spyOn(Object.getPrototypeOf(editor.getEditorState()), "toJSON");
    const reports: string[] = [];
    startChangeReporter(editor, (json) => reports.push(json));
    for (const key of "bcdefghij") {
      typeKey(editor, key);
      vi.advanceTimersByTime(REPORT_QUIET_MS - 10);
    }
    expect(reports).toEqual([]);
    expect(toJSON).not.toHaveBeenCalled();
    vi.advanceTimersByTime(10);
    expect(reports).toHaveLength(1);
    expect(toJSON).toHaveBeenCalledTimes(1);
    expect(textOf(reports[0])).toContain('"text":"abcdefghij"');
  });

  it("does not report an update that only moved the caret", () => {
    const editor = editorWith("a");
    const reports: string[] = [];
    startChangeReporter(editor, (json) => reports.push(json));
    editor.update(() => $getRoot().selectEnd(), { discrete: true });
    vi.advanceTimersByTime(REPORT_QUIET_MS * 2);
    expect(reports).toEqual([]);
  });

  it("reports an undo", async () => {
    const editor = editorWith("a", true);
    const reports: string[] = [];
    startChangeReporter(editor, (json) => reports.push(json));
    typeKey(editor, "b");
    vi.advanceTimersByTime(REPORT_QUIET_MS);
    editor.dispatchCommand(UNDO_COMMAND, undefined);
    await vi.advanceTimersByTimeAsync(REPORT_QUIET_MS);
    expect(reports.map(textOf)).toEqual(['"text":"ab"', '"text":"a"']);
  });

  it("reports what waits when it stops, and nothing when nothing waits", () => {
    const editor = editorWith("a");
    const reports: string[] = [];
    const first = startChangeReporter(editor, (json) => reports.push(json));
    typeKey(editor, "b");
    first.stop();
    expect(reports.map(textOf)).toEqual(['"text":"ab"']);
    typeKey(editor, "c");
    vi.advanceTimersByTime(REPORT_QUIET_MS);
    expect(reports).toHaveLength(1);
    const second = startChangeReporter(editor, (json) => reports.push(json));
    second.stop();
    expect(reports).toHaveLength(1);
  });

  it("flush commits an update still queued and reports it at once", () => {
    const editor = editorWith("a");
    const reports: string[] = [];
    const { handle } = startChangeReporter(editor, (json) => reports.push(json));
    typeKey(editor, "b", false);
    handle.flush();
    expect(reports.map(textOf)).toEqual(['"text":"ab"']);
    vi.advanceTimersByTime(REPORT_QUIET_MS);
    expect(reports).toHaveLength(1);
  });

  it("with no quiet time reports each change as it is committed", () => {
    const editor = editorWith("a");
    const reports: string[] = [];
    startChangeReporter(editor, (json) => reports.push(json), 0);
    typeKey(editor, "b");
    typeKey(editor, "c");
    expect(reports.map(textOf)).toEqual(['"text":"ab"', '"text":"abc"']);
  });
});
