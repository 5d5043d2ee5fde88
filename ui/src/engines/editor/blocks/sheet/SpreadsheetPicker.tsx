// The "Insert Spreadsheet" picker: create a new spreadsheet in the Tables
// studio, or link one of the library's spreadsheets to the block.
import * as Dialog from "@radix-ui/react-dialog";

import { useFocusReturn } from "../../../../components/focusReturn";
import { sheetCountText, type LibrarySpreadsheet } from "./librarySheets";

export interface SpreadsheetPickerProps {
  spreadsheets: LibrarySpreadsheet[];
  onChoose(spreadsheet: LibrarySpreadsheet): void;
  onCreate(): void;
  onClose(): void;
}

const stop = (e: { stopPropagation(): void }) => e.stopPropagation();

export function SpreadsheetPicker({ spreadsheets, onChoose, onCreate, onClose }: SpreadsheetPickerProps) {
  const focusReturn = useFocusReturn();
  return (
    <Dialog.Root open onOpenChange={(open) => !open && onClose()}>
      <Dialog.Portal>
        {/* React events bubble through the portal to the block's frame: stop them here. */}
        <div className="docs-fullscreen-modal" onMouseDown={stop} onKeyDown={stop} onPaste={stop}>
          <Dialog.Overlay className="docs-fullscreen-modal__backdrop" />
          <Dialog.Content
            className="docs-fullscreen-modal__content sheet-picker"
            aria-describedby={undefined}
            onOpenAutoFocus={focusReturn.onOpenAutoFocus}
            onCloseAutoFocus={focusReturn.onCloseAutoFocus}
          >
            <div className="docs-fullscreen-modal__header">
              <Dialog.Title className="docs-fullscreen-modal__title">Insert Spreadsheet</Dialog.Title>
              <Dialog.Close asChild>
                <button type="button" className="docs-fullscreen-modal__close" aria-label="Close">
                  ×
                </button>
              </Dialog.Close>
            </div>
            <div className="docs-fullscreen-modal__body sheet-picker__body">
              <button type="button" className="ds-btn ds-btn--primary sheet-picker__create" onClick={onCreate}>
                Create New Spreadsheet
              </button>
              {spreadsheets.length > 0 ? (
                <>
                  <p className="sheet-picker__label">Or link existing</p>
                  <ul className="sheet-picker__list">
                    {spreadsheets.map((s) => (
                      <li key={s.id}>
                        <button type="button" className="sheet-picker__item" onClick={() => onChoose(s)}>
                          <span className="sheet-picker__title">{s.title}</span>
                          <span className="sheet-picker__count">{sheetCountText(s.sheets.length)}</span>
                        </button>
                      </li>
                    ))}
                  </ul>
                </>
              ) : (
                <p className="sheet-picker__none">No existing spreadsheets — create one above</p>
              )}
            </div>
          </Dialog.Content>
        </div>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
