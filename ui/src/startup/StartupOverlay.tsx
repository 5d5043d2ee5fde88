// The start-up overlay shown in the Chat page's empty state.
import { overlayDetail, overlayHeading, type StartupView } from "./overlayText";

export function StartupOverlay({ view }: { view: StartupView }) {
  const heading = overlayHeading(view);
  const detail = overlayDetail(view);
  return (
    <div className="chat-empty chat-empty--loading" role="status">
      <svg className="chat-loading-stars" viewBox="0 0 48 32" width="48" height="32" aria-hidden="true">
        <path className="chat-loading-star chat-loading-star--1" d="M10 4 Q11.5 10.5 18 12 Q11.5 13.5 10 20 Q8.5 13.5 2 12 Q8.5 10.5 10 4Z" />
        <path className="chat-loading-star chat-loading-star--2" d="M26 2 Q27.8 10.2 36 12 Q27.8 13.8 26 22 Q24.2 13.8 16 12 Q24.2 10.2 26 2Z" />
        <path className="chat-loading-star chat-loading-star--3" d="M40 14 Q41 19 46 20 Q41 21 40 26 Q39 21 34 20 Q39 19 40 14Z" />
      </svg>
      <div className="chat-loading-text-container">
        <h2 key={view.status ?? ""} className="chat-empty__title chat-empty__title--loading chat-loading-text chat-loading-text--0">
          {heading.text}
          {heading.dots && <span className="chat-loading-dots">{".".repeat(view.dots)}</span>}
        </h2>
        {detail && <p className="chat-loading-detail">{detail}</p>}
      </div>
    </div>
  );
}
