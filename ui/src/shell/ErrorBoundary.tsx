import { AlertTriangle } from "lucide-react";
import { Component, type ErrorInfo, type ReactNode } from "react";

interface Props {
  label?: string;
  resetKey?: unknown;
  // Draws nothing in place of the children (for parts of the shell that float over the page).
  quiet?: boolean;
  children: ReactNode;
}

interface State {
  error: Error | null;
  componentStack: string | null;
  resetKey: unknown;
}

// Replaces a page that throws while rendering with an error panel; a new
// reset key (the path, in the shell) clears it.
export class ErrorBoundary extends Component<Props, State> {
  state: State = { error: null, componentStack: null, resetKey: this.props.resetKey };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  static getDerivedStateFromProps(props: Props, state: State): Partial<State> | null {
    if (props.resetKey !== state.resetKey) return { resetKey: props.resetKey, error: null, componentStack: null };
    return null;
  }

  componentDidCatch(error: Error, info: ErrorInfo): void {
    console.error(`[ErrorBoundary:${this.props.label ?? "unknown"}]`, error, info.componentStack);
    this.setState({ componentStack: info.componentStack ?? null });
  }

  render(): ReactNode {
    const { error, componentStack } = this.state;
    if (!error) return this.props.children;
    if (this.props.quiet) return null;
    const stack = error.stack || componentStack || "";
    return (
      <div className="error-boundary" role="alert">
        <AlertTriangle size={32} className="error-boundary__icon" aria-hidden="true" />
        <h2 className="error-boundary__title">{`${this.props.label ?? "Page"} hit an error`}</h2>
        <p className="error-boundary__message">{`${error.name || "Error"}: ${error.message || "Unexpected error."}`}</p>
        {stack && <pre className="error-boundary__stack">{stack}</pre>}
        <button type="button" className="ds-btn ds-btn--sm" onClick={() => this.setState({ error: null, componentStack: null })}>
          Try again
        </button>
      </div>
    );
  }
}
