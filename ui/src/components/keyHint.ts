// Keyboard hints and the command key. On macOS the command key is ⌘ and a
// hint reads "⌘B"; elsewhere it is Ctrl and a hint reads "Ctrl+B". Both
// the editor's menus and its key handlers read this one answer.

export function onMac(platform: string = navigatorPlatform()): boolean {
  return /mac|iphone|ipad/i.test(platform);
}

function navigatorPlatform(): string {
  if (typeof navigator === "undefined") return "";
  const data = (navigator as Navigator & { userAgentData?: { platform?: string } }).userAgentData;
  return data?.platform || navigator.platform || navigator.userAgent || "";
}

const MAC_SYMBOLS: Record<string, string> = { Mod: "⌘", Shift: "⇧", Alt: "⌥", Ctrl: "⌃" };

// "Mod+Shift+Z" → "⌘⇧Z" on macOS, "Ctrl+Shift+Z" elsewhere.
export function keyHint(keys: string, mac: boolean = onMac()): string {
  const parts = keys.split("+").filter((p) => p.length > 0);
  if (mac) return parts.map((p) => MAC_SYMBOLS[p] ?? p).join("");
  return parts.map((p) => (p === "Mod" ? "Ctrl" : p)).join("+");
}

// The platform's command key held: ⌘ on macOS, Ctrl elsewhere.
export function hasModKey(event: { metaKey: boolean; ctrlKey: boolean }, mac: boolean = onMac()): boolean {
  return mac ? event.metaKey : event.ctrlKey;
}
