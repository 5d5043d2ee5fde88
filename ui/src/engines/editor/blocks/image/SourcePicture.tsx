// A picture drawn from its `src`. It loads only from the document itself or
// this application: a remote one would tell its server the document was
// opened, so it is offered as a link instead.
import { imageSourceKind, isSafeLinkUrl } from "../../format/links";

export function SourcePicture({ src, alt }: { src: string; alt: string }) {
  const kind = imageSourceKind(src, window.location.origin);
  if (kind === "inline" || kind === "local") return <img className="image-block__img" src={src} alt={alt} draggable={false} />;
  if (kind === "remote" && isSafeLinkUrl(src)) {
    return (
      <a className="editor-image-link" href={src} target="_blank" rel="noreferrer noopener">
        {alt !== "" ? `Picture: ${alt}` : "Picture from the web"} — open
      </a>
    );
  }
  return <div className="editor-placeholder">Image</div>;
}
