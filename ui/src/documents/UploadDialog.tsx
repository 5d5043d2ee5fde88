// The upload dialog of the Documents and Notes pages: idle it offers
// "Choose File"; while a file is handled it shows the name and progress.
import { FileText, X } from "lucide-react";
import type { ReactNode } from "react";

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
  return (
    <div className="docs-fullscreen-modal" role="dialog" aria-modal="true" aria-label={title}>
      <div className="docs-fullscreen-modal__backdrop" onClick={onClose} />
      <div className="docs-fullscreen-modal__content docs-upload-modal">
        <div className="docs-fullscreen-modal__header">
          <h2 className="docs-fullscreen-modal__title">{title}</h2>
          <button type="button" className="docs-fullscreen-modal__close" aria-label="Close" onClick={onClose}>
            <X size={16} />
          </button>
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
      </div>
    </div>
  );
}
