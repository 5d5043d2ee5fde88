// A deadline is a calendar date: it keeps its own day in every time zone.
import { afterAll, describe, expect, it } from "vitest";

import { calendarGrid } from "../../reminders/projectTasks";
import { shortDeadline } from "../calendar";

const original = process.env.TZ;
afterAll(() => {
  process.env.TZ = original;
});

describe.each(["America/Los_Angeles", "Pacific/Kiritimati", "Asia/Tokyo", "Pacific/Pago_Pago"])("in %s", (zone) => {
  it("2026-03-07 reads as Mar 7 and sits in the cell of 7 March", () => {
    process.env.TZ = zone;
    expect(shortDeadline("2026-03-07")).toBe("Mar 7");
    const cell = calendarGrid(2026, 2).flat().find((c) => c.iso === "2026-03-07");
    expect(cell).toMatchObject({ day: 7, inMonth: true });
  });
});
