// A confirmation that never closes itself: the caller clears `open`. The
// focus starts on Cancel, so an Enter pressed at once (meant for whatever
// opened the dialog) never confirms a deletion.
import { useRef } from "react";

import { Modal } from "./Modal";

export interface ConfirmDialogProps {
  open: boolean;
  title: string;
  message: string;
  confirmLabel?: string;
  onConfirm: () => void;
  onCancel: () => void;
}

export function ConfirmDialog({ open, title, message, confirmLabel = "Delete", onConfirm, onCancel }: ConfirmDialogProps) {
  const cancelRef = useRef<HTMLButtonElement>(null);
  return (
    <Modal
      open={open}
      title={title}
      onOpenChange={(next) => {
        if (!next) onCancel();
      }}
      onOpenAutoFocus={(event) => {
        event.preventDefault();
        cancelRef.current?.focus();
      }}
    >
      <div className="ds-confirm__body">
        <p className="ds-confirm__message">{message}</p>
        <div className="ds-confirm__actions">
          <button type="button" ref={cancelRef} className="ds-btn" onClick={onCancel}>
            Cancel
          </button>
          <button type="button" className="ds-btn ds-btn--danger" onClick={onConfirm}>
            {confirmLabel}
          </button>
        </div>
      </div>
    </Modal>
  );
}
