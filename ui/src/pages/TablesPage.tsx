import { PlaceholderPage } from "./PlaceholderPage";

export default function TablesPage() {
  return <PlaceholderPage title="Tables" />;
}
