import { forwardRef, type InputHTMLAttributes } from "react";

export interface InputProps extends Omit<InputHTMLAttributes<HTMLInputElement>, "size"> {
  size?: "md" | "lg";
  variant?: "default" | "danger";
}

export const Input = forwardRef<HTMLInputElement, InputProps>(function Input(
  { size = "md", variant = "default", className, ...rest },
  ref,
) {
  const classes = ["ds-input"];
  if (size === "lg") classes.push("ds-input--lg");
  if (variant === "danger") classes.push("ds-input--danger");
  if (className) classes.push(className);
  return <input ref={ref} className={classes.join(" ")} {...rest} />;
});
