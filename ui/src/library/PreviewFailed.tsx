// A preview that could not be drawn: the page's message and, below it, why.
export function PreviewFailed({ message, error }: { message: string; error: string }) {
  return (
    <div className="lib-preview-failed" role="alert">
      <p className="lib-preview-failed__message">{message}</p>
      {error !== "" && <p className="lib-preview-failed__detail">{error}</p>}
    </div>
  );
}
