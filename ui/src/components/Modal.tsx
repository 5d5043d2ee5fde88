import * as Dialog from "@radix-ui/react-dialog";
import { X } from "lucide-react";
import type { ReactNode } from "react";

import { useFocusReturn } from "./focusReturn";

export interface ModalProps {
  open?: boolean;
  defaultOpen?: boolean;
  onOpenChange?: (open: boolean) => void;
  title?: ReactNode;
  children?: ReactNode;
  // Lets a caller pick the element focused when the dialog opens.
  onOpenAutoFocus?: (event: Event) => void;
}

export function Modal({ open, defaultOpen, onOpenChange, title, children, onOpenAutoFocus }: ModalProps) {
  const focusReturn = useFocusReturn();
  return (
    <Dialog.Root open={open} defaultOpen={defaultOpen} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="ds-modal-overlay" />
        <Dialog.Content
          className="ds-modal"
          aria-describedby={undefined}
          onOpenAutoFocus={(event) => {
            focusReturn.onOpenAutoFocus();
            onOpenAutoFocus?.(event);
          }}
          onCloseAutoFocus={focusReturn.onCloseAutoFocus}
        >
          {title ? (
            <div className="ds-modal__header">
              <Dialog.Title className="ds-modal__title">{title}</Dialog.Title>
              <Dialog.Close asChild>
                <button type="button" className="ds-btn ds-btn--ghost ds-btn--icon ds-btn--sm" aria-label="Close">
                  <X size={14} />
                </button>
              </Dialog.Close>
            </div>
          ) : (
            <Dialog.Title className="sr-only">Dialog</Dialog.Title>
          )}
          <div className="ds-modal__body">{children}</div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
