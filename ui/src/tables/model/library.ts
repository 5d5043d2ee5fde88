export function deleteMessage(title: string): string {
  return `"${title.trim() || "Untitled spreadsheet"}" will be permanently deleted. This cannot be undone.`;
}

export function sheetCountLabel(n: number): string {
  return `${n} sheet${n > 1 ? "s" : ""}`;
}

export function shortDate(iso: string): string {
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return "";
  return d.toLocaleDateString("en-US", { month: "short", day: "numeric" });
}

export function filterByTitle<T extends { title: string }>(items: readonly T[], search: string): T[] {
  const q = search.toLowerCase();
  return q === "" ? [...items] : items.filter((w) => w.title.toLowerCase().includes(q));
}
