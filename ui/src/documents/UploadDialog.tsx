// The upload dialog of the Documents and Notes pages: idle it offers
// "Choose File"; while a file is handled it shows the name and progress.
// The primitives library's dialog keeps the focus inside and closes on
// Escape; the focus goes back to what opened it.
import * as Dialog from "@radix-ui/react-dialog";
import { FileText, X } from "lucide-react";
import type { ReactNode } from "react";

import { useFocusReturn } from "../components/focusReturn";

export interface UploadDialogProps {
  title: string;
  text: string;
  icon?: ReactNode;
  fileName: string | null;
  progress: string;
  onChoose: () => void;
  onClose: () => void;
}

export function UploadDialog({ title, text, icon, fileName, progress, onChoose, onClose }: UploadDialogProps) {
  const busy = fileName !== null;
  const focusReturn = useFocusReturn();
  return (
    <Dialog.Root open onOpenChange={(open) => !open && onClose()}>
      <Dialog.Portal>
        <div className="docs-fullscreen-modal">
          <Dialog.Overlay className="docs-fullscreen-modal__backdrop" />
          <Dialog.Content
            className="docs-fullscreen-modal__content docs-upload-modal"
            aria-describedby={undefined}
            onOpenAutoFocus={focusReturn.onOpenAutoFocus}
            onCloseAutoFocus={focusReturn.onCloseAutoFocus}
          >
            <div className="docs-fullscreen-modal__header">
              <Dialog.Title className="docs-fullscreen-modal__title">{title}</Dialog.Title>
              <Dialog.Close asChild>
                <button type="button" className="docs-fullscreen-modal__close" aria-label="Close">
                  <X size={16} />
                </button>
              </Dialog.Close>
            </div>
            <div className="docs-fullscreen-modal__body docs-upload-modal__body">
              <div className="docs-upload-modal__icon">{icon ?? <FileText size={32} />}</div>
              {busy ? (
                <>
                  <div className="docs-upload-modal__file">{fileName}</div>
                  <div className="docs-upload-modal__progress" role="status">
                    {progress}
                  </div>
                </>
              ) : (
                <>
                  {progress !== "" && (
                    <div className="docs-upload-modal__progress" role="status">
                      {progress}
                    </div>
                  )}
                  <p className="docs-upload-modal__text">{text}</p>
                  <button type="button" className="ds-btn ds-btn--primary" onClick={onChoose}>
                    Choose File
                  </button>
                </>
              )}
            </div>
          </Dialog.Content>
        </div>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
