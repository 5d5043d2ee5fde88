// A library item that a tool created: a click opens it in the interface.
import { FileText, Grid3x3, Presentation, Text } from "lucide-react";
import { useNavigate } from "react-router";

import type { Artifact, ArtifactKind } from "../../services/chat/types";

export const ARTIFACT_LABELS: Record<ArtifactKind, string> = {
  document: "Document",
  note: "Note",
  spreadsheet: "Spreadsheet",
  presentation: "Presentation",
};

const ICONS: Record<ArtifactKind, typeof FileText> = {
  document: FileText,
  note: Text,
  spreadsheet: Grid3x3,
  presentation: Presentation,
};

// Only routes of the interface itself are followed.
export function isInterfaceRoute(href: string): boolean {
  return href.startsWith("/") && !href.startsWith("//") && !href.startsWith("/\\");
}

export function ArtifactCard({ artifact, className = "chat-artifact-card" }: { artifact: Artifact; className?: string }) {
  const navigate = useNavigate();
  const Icon = ICONS[artifact.kind];
  return (
    <button
      type="button"
      className={className}
      onClick={() => {
        if (isInterfaceRoute(artifact.href)) navigate(artifact.href);
      }}
    >
      <span className={`${className}__icon`} aria-hidden="true">
        <Icon size={16} />
      </span>
      <span className={`${className}__text`}>
        <span className={`${className}__kicker`}>{ARTIFACT_LABELS[artifact.kind]} created</span>
        <span className={`${className}__title`}>{artifact.title}</span>
      </span>
      <span className={`${className}__open`}>Open →</span>
    </button>
  );
}
