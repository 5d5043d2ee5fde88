// Parts of the shell that no first paint draws (the floating panels, the
// side chat): their code loads the first time they are wanted, and from
// then on they stay mounted, so what they hold (typed text, quick notes)
// lives on while they are closed. A part that fails to load or to draw is
// logged and draws nothing; the rest of the shell goes on.
import { lazy, Suspense, useState, type ComponentType } from "react";

import { ErrorBoundary } from "./ErrorBoundary";

export function OnDemand({ wanted, load, label }: { wanted: boolean; load: () => Promise<{ default: ComponentType }>; label: string }) {
  const [Part] = useState(() => lazy(load));
  const [asked, setAsked] = useState(wanted);
  if (wanted && !asked) setAsked(true);
  if (!asked) return null;
  return (
    <ErrorBoundary label={label} quiet>
      <Suspense fallback={null}>
        <Part />
      </Suspense>
    </ErrorBoundary>
  );
}
