import { Bell } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useNavigate } from "react-router";

import { sendNotification } from "../api";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../components/DropdownMenu";
import { useActiveProject } from "../services/activeProject";
import { runReminderCheck, type DueTask } from "./dueTasks";
import { todayIso } from "./projectTasks";

export const REMINDER_CHECK_MS = 60_000;
const MENU_ROWS = 10;

export function remindersLabel(n: number): string {
  return `Reminders — ${n} ${n === 1 ? "task" : "tasks"} due`;
}

export function RemindersBell() {
  const { projects } = useActiveProject();
  const navigate = useNavigate();
  const [due, setDue] = useState<DueTask[]>([]);
  const list = useMemo(() => projects.map((p) => ({ id: p.id, name: p.name })), [projects]);
  const latest = useRef(0);

  const check = useCallback(() => {
    const run = ++latest.current;
    runReminderCheck(list, { today: todayIso(), notify: sendNotification }).then(
      (result) => {
        // An older check finishing late does not replace a newer one.
        if (run === latest.current) setDue(result.due);
      },
      () => {},
    );
  }, [list]);

  useEffect(() => {
    check();
    const timer = setInterval(check, REMINDER_CHECK_MS);
    window.addEventListener("focus", check);
    return () => {
      clearInterval(timer);
      window.removeEventListener("focus", check);
    };
  }, [check]);

  const n = due.length;
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <button type="button" className="shell-topbar__icon reminders-bell" title="Reminders" aria-label={remindersLabel(n)}>
          <Bell size={16} aria-hidden="true" />
          {n > 0 && (
            <span className="reminders-bell__badge" aria-hidden="true">
              {n > 9 ? "9+" : n}
            </span>
          )}
        </button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" sideOffset={8} className="reminders-menu">
        <div className="reminders-menu__header">Due now</div>
        {n === 0 ? (
          <p className="reminders-menu__empty">Nothing due. Deadlines you set in a scope's Tasks tab show up here.</p>
        ) : (
          due.slice(0, MENU_ROWS).map((task) => (
            <DropdownMenuItem
              key={`${task.projectId}:${task.id}`}
              className="reminders-menu__row"
              onSelect={() => navigate(`/projects?project=${encodeURIComponent(task.projectId)}`)}
            >
              <span className={task.status === "overdue" ? "reminders-menu__status reminders-menu__status--overdue" : "reminders-menu__status reminders-menu__status--today"}>
                {task.status === "overdue" ? "Overdue" : "Today"}
              </span>
              <span className="reminders-menu__text truncate">{task.text}</span>
              <span className="reminders-menu__project truncate">{task.projectName}</span>
            </DropdownMenuItem>
          ))
        )}
        {n > MENU_ROWS && <div className="reminders-menu__more">{`+${n - MENU_ROWS} more`}</div>}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
