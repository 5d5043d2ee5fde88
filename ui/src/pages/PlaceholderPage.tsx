// A page whose own module comes later: its title and a line saying so.
export function PlaceholderPage({ title }: { title: string }) {
  return (
    <div className="page-header placeholder-page">
      <h1>{title}</h1>
      <p>This page is not available in this build yet.</p>
    </div>
  );
}
