import { PlaceholderPage } from "./PlaceholderPage";

export default function ProjectsPage() {
  return <PlaceholderPage title="Projects" />;
}
