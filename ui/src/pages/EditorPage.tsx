import { PlaceholderPage } from "./PlaceholderPage";

export default function EditorPage() {
  return <PlaceholderPage title="Editor" />;
}
