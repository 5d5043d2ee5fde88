// An icon button of the editor's top bar with its tooltip below it: the
// label and, when given, the key hint.
import { forwardRef, type ButtonHTMLAttributes, type ReactNode } from "react";

import { Tooltip } from "../../../components/Tooltip";

export function TooltipText({ text, hint }: { text: string; hint?: string }) {
  return (
    <span className="lumrae-tooltip">
      {text}
      {hint ? <kbd className="lumrae-kbd">{hint}</kbd> : null}
    </span>
  );
}

export interface TopBarButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  tooltip: string;
  hint?: string;
  label?: string;
  children: ReactNode;
}

export const TopBarButton = forwardRef<HTMLButtonElement, TopBarButtonProps>(function TopBarButton(
  { tooltip, hint, label, className, children, ...rest },
  ref,
) {
  return (
    <Tooltip content={<TooltipText text={tooltip} hint={hint} />} side="bottom" delay={300}>
      <button ref={ref} type="button" aria-label={label ?? tooltip} className={className ?? "lumrae-iconbtn"} {...rest}>
        {children}
      </button>
    </Tooltip>
  );
});
