// The toast service: records shown in the toast area until their
// duration ends.
import { X } from "lucide-react";
import { createContext, useCallback, useContext, useEffect, useMemo, useRef, useState, type ReactNode } from "react";

export type ToastVariant = "default" | "destructive" | "success";

export interface ToastOptions {
  title?: string;
  description?: string;
  variant?: ToastVariant;
  duration?: number;
}

export interface ToastRecord {
  id: string;
  title: string;
  description: string;
  variant: ToastVariant;
  duration: number;
}

const DEFAULT_DURATION = 5000;

interface ToastContextValue {
  toasts: ToastRecord[];
  toast: (options: ToastOptions) => void;
  dismiss: (id: string) => void;
}

const ToastContext = createContext<ToastContextValue | null>(null);

export function ToastProvider({ children }: { children: ReactNode }) {
  const [toasts, setToasts] = useState<ToastRecord[]>([]);
  const timers = useRef(new Map<string, ReturnType<typeof setTimeout>>());

  const dismiss = useCallback((id: string) => {
    const timer = timers.current.get(id);
    if (timer) clearTimeout(timer);
    timers.current.delete(id);
    setToasts((list) => list.filter((t) => t.id !== id));
  }, []);

  const toast = useCallback(
    (options: ToastOptions) => {
      const record: ToastRecord = {
        id: `${Date.now()}-${Math.random().toString(36).slice(2)}`,
        title: options.title ?? "",
        description: options.description ?? "",
        variant: options.variant ?? "default",
        duration: options.duration ?? DEFAULT_DURATION,
      };
      setToasts((list) => [...list, record]);
      // A duration of 0 also waits the default time.
      timers.current.set(record.id, setTimeout(() => dismiss(record.id), record.duration || DEFAULT_DURATION));
    },
    [dismiss],
  );

  useEffect(() => {
    const pending = timers.current;
    return () => {
      for (const timer of pending.values()) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  const value = useMemo(() => ({ toasts, toast, dismiss }), [toasts, toast, dismiss]);
  return <ToastContext.Provider value={value}>{children}</ToastContext.Provider>;
}

export function useToast(): { toast: (options: ToastOptions) => void } {
  const ctx = useContext(ToastContext);
  if (!ctx) throw new Error("useToast must be used within a ToastProvider");
  return { toast: ctx.toast };
}

export function errorDescription(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  return "Unknown error";
}

export function useErrorToast(): { report: (title: string, error: unknown) => void } {
  const { toast } = useToast();
  const report = useCallback(
    (title: string, error: unknown) => {
      console.error(`${title}:`, error);
      toast({ title, description: errorDescription(error), variant: "destructive", duration: 6000 });
    },
    [toast],
  );
  return useMemo(() => ({ report }), [report]);
}

function ToastCard({ record, onClose }: { record: ToastRecord; onClose: () => void }) {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    // Two frames, so the card is laid out off to the right before it moves in.
    let second = 0;
    const first = requestAnimationFrame(() => {
      second = requestAnimationFrame(() => setShown(true));
    });
    return () => {
      cancelAnimationFrame(first);
      cancelAnimationFrame(second);
    };
  }, []);
  const classes = ["ds-toast"];
  if (record.variant !== "default") classes.push(`ds-toast--${record.variant}`);
  if (shown) classes.push("ds-toast--shown");
  return (
    <div className={classes.join(" ")} role={record.variant === "destructive" ? "alert" : "status"}>
      {record.title && <div className="ds-toast__title">{record.title}</div>}
      {record.description && <div className="ds-toast__description">{record.description}</div>}
      <button type="button" className="ds-toast__close" aria-label="Close" onClick={onClose}>
        <X size={12} />
      </button>
    </div>
  );
}

export function ToastArea() {
  const ctx = useContext(ToastContext);
  if (!ctx) throw new Error("useToast must be used within a ToastProvider");
  return (
    <div className="ds-toast-area">
      {ctx.toasts.map((t) => (
        <ToastCard key={t.id} record={t} onClose={() => ctx.dismiss(t.id)} />
      ))}
    </div>
  );
}
