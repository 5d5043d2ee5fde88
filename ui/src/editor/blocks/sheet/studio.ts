// The Tables studio is reached by a full page navigation, so the editor
// page unloads (and flushes its pending save) on the way.
export const studio = {
  open(): void {
    window.location.assign("/tables");
  },
};
