// What a page shows in place of a list whose load failed: the error and
// "Retry". The page takes no changes meanwhile (see services/loadGuard).
export interface LoadFailedProps {
  error: string;
  onRetry: () => void;
}

export function LoadFailed({ error, onRetry }: LoadFailedProps) {
  return (
    <div className="ds-load-failed" role="alert">
      <p className="ds-load-failed__message">{error}</p>
      <button type="button" className="ds-btn ds-btn--sm" onClick={onRetry}>
        Retry
      </button>
    </div>
  );
}
