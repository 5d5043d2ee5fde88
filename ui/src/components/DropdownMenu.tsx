// Styled parts of the shared dropdown menu; behaviour (focus, keyboard,
// placement, dismissal) is the primitives library's.
import * as Menu from "@radix-ui/react-dropdown-menu";
import { Check, ChevronRight } from "lucide-react";
import { forwardRef, type ComponentPropsWithoutRef, type ElementRef } from "react";

// Not modal by default: a modal menu marks the rest of the interface
// aria-hidden while the page's own controls stay focusable, which hides
// focusable controls from assistive technology. A press outside still closes it.
export function DropdownMenu({ modal = false, ...rest }: ComponentPropsWithoutRef<typeof Menu.Root>) {
  return <Menu.Root modal={modal} {...rest} />;
}
export const DropdownMenuTrigger = Menu.Trigger;
export const DropdownMenuRadioGroup = Menu.RadioGroup;

const cx = (...names: (string | false | undefined)[]) => names.filter(Boolean).join(" ");

export const DropdownMenuContent = forwardRef<
  ElementRef<typeof Menu.Content>,
  ComponentPropsWithoutRef<typeof Menu.Content>
>(function DropdownMenuContent({ className, sideOffset = 4, alignOffset = 0, ...rest }, ref) {
  return (
    <Menu.Portal>
      <Menu.Content
        ref={ref}
        sideOffset={sideOffset}
        alignOffset={alignOffset}
        className={cx("ds-dropdown-menu-content", className)}
        {...rest}
      />
    </Menu.Portal>
  );
});

type ItemProps = ComponentPropsWithoutRef<typeof Menu.Item> & { inset?: boolean };

export const DropdownMenuItem = forwardRef<ElementRef<typeof Menu.Item>, ItemProps>(function DropdownMenuItem(
  { className, inset, ...rest },
  ref,
) {
  return <Menu.Item ref={ref} className={cx("ds-dropdown-menu-item", inset && "ds-dropdown-menu-item--inset", className)} {...rest} />;
});

export const DropdownMenuCheckboxItem = forwardRef<
  ElementRef<typeof Menu.CheckboxItem>,
  ComponentPropsWithoutRef<typeof Menu.CheckboxItem>
>(function DropdownMenuCheckboxItem({ className, children, ...rest }, ref) {
  return (
    <Menu.CheckboxItem ref={ref} className={cx("ds-dropdown-menu-item ds-dropdown-menu-item--check", className)} {...rest}>
      <span className="ds-dropdown-menu-indicator">
        <Menu.ItemIndicator>
          <Check size={12} />
        </Menu.ItemIndicator>
      </span>
      {children}
    </Menu.CheckboxItem>
  );
});

export const DropdownMenuRadioItem = forwardRef<
  ElementRef<typeof Menu.RadioItem>,
  ComponentPropsWithoutRef<typeof Menu.RadioItem>
>(function DropdownMenuRadioItem({ className, children, ...rest }, ref) {
  return (
    <Menu.RadioItem ref={ref} className={cx("ds-dropdown-menu-item ds-dropdown-menu-item--radio", className)} {...rest}>
      <span className="ds-dropdown-menu-indicator">
        <Menu.ItemIndicator>
          <span className="ds-dropdown-menu-radio-dot" />
        </Menu.ItemIndicator>
      </span>
      {children}
    </Menu.RadioItem>
  );
});

export const DropdownMenuLabel = forwardRef<ElementRef<typeof Menu.Label>, ComponentPropsWithoutRef<typeof Menu.Label>>(
  function DropdownMenuLabel({ className, ...rest }, ref) {
    return <Menu.Label ref={ref} className={cx("ds-dropdown-menu-label", className)} {...rest} />;
  },
);

export const DropdownMenuSeparator = forwardRef<
  ElementRef<typeof Menu.Separator>,
  ComponentPropsWithoutRef<typeof Menu.Separator>
>(function DropdownMenuSeparator({ className, ...rest }, ref) {
  return <Menu.Separator ref={ref} className={cx("ds-dropdown-menu-separator", className)} {...rest} />;
});

export const DropdownMenuSubTrigger = forwardRef<
  ElementRef<typeof Menu.SubTrigger>,
  ComponentPropsWithoutRef<typeof Menu.SubTrigger>
>(function DropdownMenuSubTrigger({ className, children, ...rest }, ref) {
  return (
    <Menu.SubTrigger ref={ref} className={cx("ds-dropdown-menu-item ds-dropdown-menu-subtrigger", className)} {...rest}>
      {children}
      <ChevronRight size={12} />
    </Menu.SubTrigger>
  );
});

export const DropdownMenuSubContent = forwardRef<
  ElementRef<typeof Menu.SubContent>,
  ComponentPropsWithoutRef<typeof Menu.SubContent>
>(function DropdownMenuSubContent({ className, ...rest }, ref) {
  return (
    <Menu.Portal>
      <Menu.SubContent ref={ref} className={cx("ds-dropdown-menu-content", className)} {...rest} />
    </Menu.Portal>
  );
});
