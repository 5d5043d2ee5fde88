// Uncaught errors and unhandled rejections are logged, once per page.

declare global {
  interface Window {
    __lumra_error_handlers_installed?: boolean;
  }
}

// The diagnostics journal keeps nothing in the shipped build.
function journal(_kind: string, _message: string, _url: string, _stack: string | undefined): void {}

function report(kind: string, error: Error, event?: Event): void {
  console.group(`%c[GlobalError] ${kind}`, "color: inherit; font-weight: bold;");
  console.log("Message:", error.message);
  if (error.stack) console.log("Stack:", error.stack);
  if (event && kind === "unhandled rejection") console.log("Event:", event);
  console.groupEnd();
  journal(kind, error.message, window.location.href, error.stack);
}

export function installGlobalErrorHandlers(win: Window = window): void {
  if (win.__lumra_error_handlers_installed) return;
  win.__lumra_error_handlers_installed = true;
  win.addEventListener("error", (event: ErrorEvent) => {
    const error = new Error(event.message);
    if (event.filename) error.stack = `at ${event.filename}:${event.lineno}:${event.colno}\n  ${event.message}`;
    report("uncaught error", error);
  });
  win.addEventListener("unhandledrejection", (event: PromiseRejectionEvent) => {
    const reason = event.reason;
    const error = reason instanceof Error ? reason : new Error(String(reason));
    report("unhandled rejection", error, event);
  });
}
