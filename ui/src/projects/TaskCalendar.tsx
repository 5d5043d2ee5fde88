// The month calendar with the tasks on their deadline days, and the list of
// upcoming deadlines. The month starts at the current one on every mount,
// which is each time the tab is shown.
import { memo, useMemo, useState } from "react";

import { calendarGrid, deadlineStatus, todayIso, type ProjectTask } from "../reminders/projectTasks";
import { CHIPS_PER_DAY, currentMonth, monthTitle, shiftMonth, shortDeadline, tasksByDay, upcomingTasks } from "./calendar";
import { priorityLabel } from "./taskEdits";

const WEEKDAYS = ["S", "M", "T", "W", "T", "F", "S"];

function dueLabel(deadline: string, today: string): string {
  const status = deadlineStatus(deadline, today);
  if (status === "overdue") return "Overdue";
  if (status === "today") return "Today";
  return shortDeadline(deadline);
}

export const TaskCalendar = memo(function TaskCalendar({ tasks, disabled, onToggle }: { tasks: ProjectTask[]; disabled: boolean; onToggle: (id: string) => void }) {
  const [month, setMonth] = useState(() => currentMonth());
  const byDay = useMemo(() => tasksByDay(tasks), [tasks]);
  const upcoming = useMemo(() => upcomingTasks(tasks), [tasks]);
  const today = todayIso();
  const cells = calendarGrid(month.year, month.month).flat();

  return (
    <div className="projects-calendar">
      <div className="projects-calendar__header">
        <h3 className="projects-calendar__title">{monthTitle(month)}</h3>
        <div className="projects-calendar__nav">
          <button type="button" className="ds-btn ds-btn--ghost ds-btn--sm" aria-label="Previous month" onClick={() => setMonth((m) => shiftMonth(m, -1))}>
            ‹
          </button>
          <button type="button" className="ds-btn ds-btn--ghost ds-btn--sm" onClick={() => setMonth(currentMonth())}>
            Today
          </button>
          <button type="button" className="ds-btn ds-btn--ghost ds-btn--sm" aria-label="Next month" onClick={() => setMonth((m) => shiftMonth(m, 1))}>
            ›
          </button>
        </div>
      </div>
      <div className="projects-calendar__grid" role="grid" aria-label={monthTitle(month)}>
        <div role="row" className="projects-calendar__week">
          {WEEKDAYS.map((d, i) => (
            <div role="columnheader" key={i} className="projects-calendar__weekday">
              {d}
            </div>
          ))}
        </div>
        {Array.from({ length: 6 }, (_, r) => (
          <div role="row" key={r} className="projects-calendar__week">
            {cells.slice(r * 7, r * 7 + 7).map((cell) => {
              const dayTasks = byDay.get(cell.iso) ?? [];
              const isToday = cell.iso === today;
              const cls = ["projects-calendar__cell", !cell.inMonth && "projects-calendar__cell--outside", isToday && "projects-calendar__cell--today"].filter(Boolean).join(" ");
              return (
                <div role="gridcell" key={cell.iso} className={cls} data-date={cell.iso} aria-current={isToday ? "date" : undefined}>
                  <span className="projects-calendar__day">{cell.day}</span>
                  {dayTasks.slice(0, CHIPS_PER_DAY).map((t) => (
                    <button
                      type="button"
                      key={t.id}
                      className={`projects-calendar__chip${t.done ? " projects-calendar__chip--done" : ""}`}
                      title={t.text}
                      disabled={disabled}
                      onClick={() => onToggle(t.id)}
                    >
                      {t.text}
                    </button>
                  ))}
                  {dayTasks.length > CHIPS_PER_DAY && <span className="projects-calendar__more">+{dayTasks.length - CHIPS_PER_DAY}</span>}
                </div>
              );
            })}
          </div>
        ))}
      </div>
      <h3 className="projects-upcoming__title">Upcoming</h3>
      {upcoming.length === 0 ? (
        <p className="projects-empty">No upcoming deadlines. Add dates in the Tasks tab.</p>
      ) : (
        <ul className="projects-upcoming">
          {upcoming.map((t) => {
            const status = deadlineStatus(t.deadline as string, today);
            return (
              <li key={t.id}>
                <button type="button" className="projects-upcoming__item" disabled={disabled} onClick={() => onToggle(t.id)}>
                  <span className={`projects-upcoming__due projects-upcoming__due--${status}`}>{dueLabel(t.deadline as string, today)}</span>
                  <span className="projects-upcoming__text">{t.text}</span>
                  <span className="projects-upcoming__priority">{priorityLabel(t.priority)}</span>
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
});
