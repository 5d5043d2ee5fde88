import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from "react";

import { readStorage, writeStorage } from "./storage";

export type ThemeMode = "light" | "dark";
export const THEME_KEY = "lumra_theme";

interface ThemeValue {
  themeMode: ThemeMode;
  setThemeMode: (mode: ThemeMode) => void;
  toggleTheme: () => void;
}

const ThemeContext = createContext<ThemeValue | null>(null);

export function storedTheme(): ThemeMode {
  const v = readStorage(THEME_KEY);
  return v === "dark" || v === "light" ? v : "light";
}

// `mode`: the mode to start in, when not the stored one.
export function ThemeProvider({ children, mode }: { children: ReactNode; mode?: ThemeMode }) {
  const [themeMode, setThemeMode] = useState<ThemeMode>(mode ?? storedTheme);
  useEffect(() => {
    document.documentElement.setAttribute("data-theme", themeMode);
    writeStorage(THEME_KEY, themeMode);
  }, [themeMode]);
  const toggleTheme = useCallback(() => setThemeMode((m) => (m === "dark" ? "light" : "dark")), []);
  const value = useMemo(() => ({ themeMode, setThemeMode, toggleTheme }), [themeMode, toggleTheme]);
  return <ThemeContext.Provider value={value}>{children}</ThemeContext.Provider>;
}

export function useTheme(): ThemeValue {
  const ctx = useContext(ThemeContext);
  if (!ctx) throw new Error("useTheme must be used within a ThemeProvider");
  return ctx;
}
