import { PlaceholderPage } from "./PlaceholderPage";

export default function DiagramsPage() {
  return <PlaceholderPage title="Diagrams" />;
}
