// A tool message's card, chosen by its tool from its result text.
import { toolCardFor } from "../toolResults";
import { ChartCard } from "./ChartCard";
import { DiagramCard } from "./DiagramCard";
import { SourcesCard } from "./SourcesCard";

export function ToolResultCard({ toolName, content }: { toolName?: string; content: string }) {
  switch (toolCardFor(toolName, content)) {
    case "loading":
      return <div className="chat-tool-loading">Searching...</div>;
    case "chart":
      return <ChartCard content={content} />;
    case "diagram":
      return <DiagramCard content={content} />;
    case "sources":
      return <SourcesCard content={content} />;
    default:
      return null;
  }
}
