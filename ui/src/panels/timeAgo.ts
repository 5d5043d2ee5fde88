// "just now", "{n}m ago", "{h}h ago", else the local date; an unparsable
// time as it is.
export function timeAgo(iso: string, now: number = Date.now()): string {
  const at = Date.parse(iso);
  if (Number.isNaN(at)) return iso;
  const minutes = (now - at) / 60_000;
  if (minutes < 1) return "just now";
  const rounded = Math.round(minutes);
  if (minutes < 60) return `${rounded}m ago`;
  if (minutes < 24 * 60) return `${Math.round(rounded / 60)}h ago`;
  return new Date(at).toLocaleDateString("en-US");
}

export function localDate(iso: string): string {
  const at = Date.parse(iso);
  return Number.isNaN(at) ? iso : new Date(at).toLocaleDateString("en-US");
}
