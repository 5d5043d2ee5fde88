// The frame that chart and diagram cards share: an icon, the title and
// the type in the header, then the card's own body.
import type { LucideIcon } from "lucide-react";
import type { ReactNode } from "react";

export function ChartCardFrame({ icon: Icon, title, type, children }: { icon: LucideIcon; title: string; type: string; children: ReactNode }) {
  return (
    <div className="chart-card">
      <div className="chart-card__header">
        <Icon size={14} aria-hidden="true" />
        <span className="chart-card__title">{title}</span>
        <span className="chart-card__type">{type}</span>
      </div>
      {children}
    </div>
  );
}
