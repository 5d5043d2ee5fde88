// Scrolls a list to its end; smooth where the engine can.
export function scrollToEnd(el: HTMLElement, smooth: boolean): void {
  if (smooth && typeof el.scrollTo === "function") el.scrollTo({ top: el.scrollHeight, behavior: "smooth" });
  else el.scrollTop = el.scrollHeight;
}
