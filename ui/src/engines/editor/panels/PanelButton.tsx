// A side panel's full-width tile button. A press never takes the focus from
// the editor, so the command acts on the text's own selection.
import type { ButtonHTMLAttributes, ReactNode } from "react";

export interface PanelButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "onClick"> {
  accent?: boolean;
  onPress: () => void;
  children: ReactNode;
}

export function PanelButton({ accent = false, onPress, children, className, ...rest }: PanelButtonProps) {
  return (
    <button
      type="button"
      {...rest}
      className={["lumrae-panel-btn", accent ? "lumrae-panel-btn--accent" : "", className ?? ""].filter(Boolean).join(" ")}
      onMouseDown={(event) => event.preventDefault()}
      onClick={onPress}
    >
      {children}
    </button>
  );
}
