// Openings of a floating panel asked for before its code had loaded: the
// shell counts them, and the panel takes them once it listens itself, so a
// click that started the loading opens the panel (and six quick clicks
// still make six quick notes).
const waiting = new Map<string, number>();
const listening = new Set<string>();

/** Heard by the shell for every opening event; counted only while the panel does not listen itself. */
export function noteOpening(event: string): void {
  if (!listening.has(event)) waiting.set(event, (waiting.get(event) ?? 0) + 1);
}

/** The panel listens from now on; answers the openings asked for before. */
export function startListening(event: string): number {
  listening.add(event);
  const count = waiting.get(event) ?? 0;
  waiting.delete(event);
  return count;
}

/** The panel stopped listening; openings it took but did not carry out wait for its next start. */
export function stopListening(event: string, untaken = 0): void {
  listening.delete(event);
  if (untaken > 0) waiting.set(event, (waiting.get(event) ?? 0) + untaken);
}
