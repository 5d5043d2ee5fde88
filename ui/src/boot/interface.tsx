// The component mounted at start. The interface shell (routes, providers,
// pages) takes its place here; until it exists the page shows the product
// name and whether the backend answers.
import { useEffect, useState } from "react";

import { callBackend, inAppWindow } from "../api";

export function Interface() {
  const [backend, setBackend] = useState<string>(inAppWindow ? "connecting" : "no backend bridge");

  useEffect(() => {
    if (!inAppWindow) return;
    // Any answer, including a refusal, shows the bridge works.
    callBackend("model_startup_status").then(
      () => setBackend("connected"),
      (error: unknown) => setBackend(typeof error === "string" ? `connected (${error})` : "connected"),
    );
  }, []);

  return (
    <main className="boot">
      <h1>LUMRA AI</h1>
      <p data-testid="backend-status">{backend}</p>
    </main>
  );
}
