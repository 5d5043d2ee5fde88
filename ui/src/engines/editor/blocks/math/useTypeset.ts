// The typeset HTML of an equation, kept while it is edited. A blank
// expression clears it; a failure keeps the last good HTML and records the
// error; a result that comes after a newer change is dropped.
import { useEffect, useState } from "react";

import { renderMath } from "../math";

export interface Typeset {
  /** KaTeX's output (trust off), "" when there is nothing to show. */
  html: string;
  /** The last failure's message, null after a success. */
  error: string | null;
}

export function useTypeset(expression: string, display: boolean, editing: boolean): Typeset {
  const [typeset, setTypeset] = useState<Typeset>({ html: "", error: null });
  useEffect(() => {
    if (editing) return;
    if (expression.trim() === "") {
      setTypeset({ html: "", error: null });
      return;
    }
    let current = true;
    renderMath(expression, display).then(
      (html) => current && setTypeset({ html, error: null }),
      (err: unknown) => current && setTypeset((was) => ({ html: was.html, error: err instanceof Error ? err.message : String(err) })),
    );
    return () => {
      current = false;
    };
  }, [expression, display, editing]);
  return typeset;
}
