import { useEffect, useState } from "react";

// Development tools are off in the shipped build.
function readDevMode(): boolean {
  return false;
}

export function useDevMode(): boolean {
  const [on, setOn] = useState(readDevMode);
  useEffect(() => {
    const reread = () => setOn(readDevMode());
    window.addEventListener("lumra:dev-mode-changed", reread);
    return () => window.removeEventListener("lumra:dev-mode-changed", reread);
  }, []);
  return on;
}
