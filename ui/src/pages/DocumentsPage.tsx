import { PlaceholderPage } from "./PlaceholderPage";

export default function DocumentsPage() {
  return <PlaceholderPage title="Documents" />;
}
