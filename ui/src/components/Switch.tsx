import * as SwitchPrimitive from "@radix-ui/react-switch";

export interface SwitchProps {
  checked?: boolean;
  onCheckedChange?: (checked: boolean) => void;
  disabled?: boolean;
  id?: string;
  className?: string;
  "aria-label"?: string;
}

export function Switch({ checked = false, onCheckedChange, disabled = false, id, className, ...aria }: SwitchProps) {
  return (
    <SwitchPrimitive.Root
      id={id}
      checked={checked}
      onCheckedChange={onCheckedChange}
      disabled={disabled}
      className={className ? `ds-switch ${className}` : "ds-switch"}
      aria-label={aria["aria-label"]}
    >
      <span className="ds-switch__track" aria-hidden="true" />
      <SwitchPrimitive.Thumb className="ds-switch__thumb" />
    </SwitchPrimitive.Root>
  );
}
