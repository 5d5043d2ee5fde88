// A spreadsheet block: a read-only preview of one sheet of a library
// spreadsheet, placed by the shared frame. Only the reference is stored; the
// preview is read from the library each time the block is drawn.
import type { LexicalEditor, NodeKey } from "lexical";
import { useEffect, useState } from "react";

import type { TableValue } from "../../../sheets";
import type { JsonObject } from "../../format/json";
import { PayloadFrame } from "../frame/PayloadFrame";
import { usePayload } from "../usePayload";
import { fetchSpreadsheets, findSheet, previewOf, PREVIEW_ROWS, type LibrarySpreadsheet, type SheetPreview } from "./librarySheets";
import { SpreadsheetPicker } from "./SpreadsheetPicker";
import { studio } from "./studio";
import { tableRefOf, UNBOUND_TABLE } from "./tableNode";
import "./sheet.css";

function useSheetPreview(spreadsheetId: string, sheetId: string) {
  const [preview, setPreview] = useState<SheetPreview | null>(null);
  const [title, setTitle] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  useEffect(() => {
    setPreview(null);
    setTitle(null);
    if (spreadsheetId === "") {
      setLoading(false);
      return;
    }
    let live = true;
    setLoading(true);
    fetchSpreadsheets().then(
      (list) => {
        if (!live) return;
        const found = findSheet(list, spreadsheetId, sheetId);
        if (found) {
          setTitle(found.spreadsheet.title);
          setPreview(found.sheet ? previewOf(found.sheet, found.spreadsheet.sheets) : null);
        }
        setLoading(false);
      },
      () => live && setLoading(false),
    );
    return () => {
      live = false;
    };
  }, [spreadsheetId, sheetId]);
  return { preview, setPreview, title, setTitle, loading };
}

const isNumber = (v: TableValue): v is number => typeof v === "number";

function PreviewTable({ preview }: { preview: SheetPreview }) {
  // A column of numbers has its header over the figures.
  const numeric = preview.headers.map((_, c) => isNumber(preview.rows[0]?.[c] ?? ""));
  return (
    <div className="table-block__scroll" tabIndex={0} role="region" aria-label="Spreadsheet preview">
      <table className="table-block__table">
        <thead>
          <tr>
            {preview.headers.map((h, i) => (
              <th key={i} scope="col" className={numeric[i] ? "table-block__number" : undefined}>
                {h}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {preview.rows.map((row, r) => (
            <tr key={r}>
              {preview.headers.map((_, c) => {
                const v = row[c] ?? "";
                return (
                  <td key={c} className={isNumber(v) ? "table-block__number" : undefined}>
                    {String(v)}
                  </td>
                );
              })}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

export function TableBlock({ editor, nodeKey, payload }: { editor: LexicalEditor; nodeKey: NodeKey; payload: JsonObject }) {
  const [copy, change] = usePayload(editor, nodeKey, payload);
  const ref = tableRefOf(copy);
  const bound = ref.spreadsheetId !== "";
  const { preview, setPreview, title, setTitle, loading } = useSheetPreview(ref.spreadsheetId, ref.sheetId);
  const [picking, setPicking] = useState(false);
  const [offered, setOffered] = useState<LibrarySpreadsheet[]>([]);

  const openPicker = async () => {
    let list: LibrarySpreadsheet[] = [];
    try {
      list = (await fetchSpreadsheets()).filter((s) => s.sheets.length > 0);
    } catch (err) {
      console.error("TableNode: failed to load spreadsheets:", err);
    }
    setOffered(list);
    setPicking(true);
  };
  const choose = (s: LibrarySpreadsheet) => {
    const sheet = s.sheets[0];
    change({ spreadsheetId: s.id, sheetId: sheet.id, title: s.title });
    setTitle(s.title);
    setPreview(previewOf(sheet, s.sheets));
    setPicking(false);
  };
  const unbind = () => {
    change(UNBOUND_TABLE);
    setPreview(null);
  };
  const create = () => {
    setPicking(false);
    studio.open();
  };

  const shownTitle = bound ? (title ?? ref.title) : ref.title;
  const more = preview && preview.total > PREVIEW_ROWS ? preview.total - PREVIEW_ROWS : 0;
  let content;
  if (loading) content = <p className="table-block__note">Loading spreadsheet...</p>;
  else if (!bound) content = <p className="table-block__note">Unbound — click "Bind" above to attach a spreadsheet</p>;
  else if (!preview || preview.headers.length === 0) content = <p className="table-block__note">Empty spreadsheet — open in Rivu Vadeve to add data</p>;
  else content = <PreviewTable preview={preview} />;

  // The drawer (or picker) stands beside the frame in the tree: inside it, the
  // frame would count the pointer over it as over the block.
  return (
    <>
      <PayloadFrame editor={editor} nodeKey={nodeKey} payload={copy} change={change}>
        <div className="table-block">
          <div className="table-block__header">
            <span className="table-block__title">
              {shownTitle}
              {more > 0 && preview ? <span className="table-block__count"> ({preview.total} rows)</span> : null}
            </span>
            <span className="table-block__actions">
              <button type="button" className="table-block__button" title="Bind to a spreadsheet" onClick={() => void openPicker()}>
                {bound ? "Change" : "Bind"}
              </button>
              {bound ? (
                <>
                  <button type="button" className="table-block__button" onClick={() => studio.open()}>
                    Open in Studio
                  </button>
                  <button type="button" className="table-block__button" title="Detach spreadsheet from this block" onClick={unbind}>
                    Unbind
                  </button>
                </>
              ) : null}
            </span>
          </div>
          <div className="table-block__body">{content}</div>
          {more > 0 ? <div className="table-block__foot">+ {more} more rows</div> : null}
        </div>
      </PayloadFrame>
      {picking && <SpreadsheetPicker spreadsheets={offered} onChoose={choose} onCreate={create} onClose={() => setPicking(false)} />}
    </>
  );
}
