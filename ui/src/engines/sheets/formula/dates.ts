// Calendar dates without time-zone shifts. A day serial counts days since
// 1899-12-30 (serial 25569 is 1970-01-01); the fraction is the time of day.

export interface CalendarDate {
  year: number;
  month: number;
  day: number;
  /** Day serial including the time of day as a fraction. */
  serial: number;
}

const DAY_MS = 86_400_000;
const EPOCH_SERIAL = 25569;

function utcMs(year: number, month: number, day: number, h = 0, mi = 0, s = 0, ms = 0): number {
  const d = new Date(0);
  // setUTCFullYear keeps years 0..99 as written (Date.UTC would add 1900).
  d.setUTCFullYear(year, month - 1, day);
  d.setUTCHours(h, mi, s, ms);
  return d.getTime();
}

function fromUtcMs(ms: number): CalendarDate | null {
  if (!Number.isFinite(ms)) return null;
  const d = new Date(ms);
  if (Number.isNaN(d.getTime())) return null;
  return {
    year: d.getUTCFullYear(),
    month: d.getUTCMonth() + 1,
    day: d.getUTCDate(),
    serial: ms / DAY_MS + EPOCH_SERIAL,
  };
}

const ISO =
  /^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,9}))?)?\s*(Z|[+-]\d{2}(?::?\d{2})?)?)?$/i;

/**
 * Reads ISO 8601 dates and date-times. A date means that calendar day; a
 * date-time without an offset is local wall-clock time; one with an offset
 * is shown at the local wall-clock time of that instant.
 */
export function parseDateText(text: string): CalendarDate | null {
  const m = ISO.exec(text.trim());
  if (!m) return null;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const [h, mi, s] = [Number(m[4] ?? 0), Number(m[5] ?? 0), Number(m[6] ?? 0)];
  const ms = m[7] ? Math.round(Number(`0.${m[7]}`) * 1000) : 0;
  if (month < 1 || month > 12 || day < 1 || h > 23 || mi > 59 || s > 59) return null;
  const wall = utcMs(year, month, day, h, mi, s, ms);
  if (new Date(wall).getUTCDate() !== day) return null; // 2024-02-30
  if (!m[8]) return fromUtcMs(wall);
  let offsetMinutes = 0;
  if (m[8].toUpperCase() !== "Z") {
    const sign = m[8][0] === "-" ? -1 : 1;
    const digits = m[8].slice(1).replace(":", "");
    offsetMinutes = sign * (Number(digits.slice(0, 2)) * 60 + Number(digits.slice(2) || 0));
  }
  const instant = new Date(wall - offsetMinutes * 60_000);
  return fromUtcMs(
    utcMs(
      instant.getFullYear(),
      instant.getMonth() + 1,
      instant.getDate(),
      instant.getHours(),
      instant.getMinutes(),
      instant.getSeconds(),
      instant.getMilliseconds(),
    ),
  );
}

export function dateFromSerial(serial: number): CalendarDate | null {
  return fromUtcMs(Math.round((serial - EPOCH_SERIAL) * DAY_MS));
}

/** DATE's rules: months and days roll over; years 0..99 mean 1900..1999. */
export function buildDate(year: number, month: number, day: number): CalendarDate | null {
  const y = Math.trunc(year);
  const fullYear = y >= 0 && y <= 99 ? 1900 + y : y;
  const ms = utcMs(fullYear, Math.trunc(month), Math.trunc(day));
  const date = fromUtcMs(ms);
  return date && date.year >= 0 && date.year <= 9999 ? date : null;
}

const pad = (x: number, width: number) => String(x).padStart(width, "0");

export function formatDate(d: { year: number; month: number; day: number }): string {
  return `${pad(d.year, 4)}-${pad(d.month, 2)}-${pad(d.day, 2)}`;
}

export function formatUtcDateTime(now: Date): string {
  const date = formatDate({ year: now.getUTCFullYear(), month: now.getUTCMonth() + 1, day: now.getUTCDate() });
  return `${date} ${pad(now.getUTCHours(), 2)}:${pad(now.getUTCMinutes(), 2)}:${pad(now.getUTCSeconds(), 2)}`;
}
