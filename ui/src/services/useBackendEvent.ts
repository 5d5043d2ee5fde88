import { useEffect } from "react";
import { listenBackend } from "../api";

/**
 * Calls `onEvent` for each backend event `name` while the component is
 * mounted. Subscribing is asynchronous, so a component that unmounts
 * before the subscription lands ends it as soon as it does.
 */
export function useBackendEvent(name: string, onEvent: () => void): void {
  useEffect(() => {
    let stop: (() => void) | null = null;
    let live = true;
    listenBackend(name, () => {
      if (live) onEvent();
    })
      .then((off) => {
        if (live) stop = off;
        else off();
      })
      .catch((err) => console.error(`${name} listener failed:`, err));
    return () => {
      live = false;
      stop?.();
    };
  }, [name, onEvent]);
}
