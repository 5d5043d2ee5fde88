// Stands in for the charting library in component tests: drawing through it
// in jsdom is slow and says nothing about what a browser draws (the browser
// journeys check that). The stub shows what it was handed, as the plan the
// library would get.
import { chartPlanOf } from "../chartPlan";
import type { ChartDrawing } from "../drawing";

export default function ChartDrawingStub({ drawing }: { drawing: ChartDrawing }) {
  const plan = chartPlanOf(drawing);
  return <div className="chart-drawing-stub" data-kind={plan.series.kind} data-plan={JSON.stringify(plan)} />;
}

/** The plan the stub was handed, inside `root`. */
export function stubPlan(root: ParentNode = document) {
  const el = root.querySelector(".chart-drawing-stub");
  return el ? JSON.parse(el.getAttribute("data-plan") ?? "null") : null;
}
