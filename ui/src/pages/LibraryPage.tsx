import { PlaceholderPage } from "./PlaceholderPage";

export default function LibraryPage() {
  return <PlaceholderPage title="Library" />;
}
