// The Tables studio is reached by a full page navigation. An unloading page
// may not finish a large write, so the open document's write is waited for
// first.
import { waitBeforeLeaving } from "../../../../services/navigation";

export const studio = {
  open(): void {
    void waitBeforeLeaving().then(() => window.location.assign("/tables"));
  },
};
