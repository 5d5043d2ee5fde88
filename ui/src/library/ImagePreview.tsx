// An image file shown from its bytes through an object address that lives
// as long as the preview.
import { useEffect, useState } from "react";

import { imageMime, type LibraryItem } from "./model";
import { PreviewFailed } from "./PreviewFailed";
import { useItemContent } from "./useFileBytes";

const asBlob = async (bytes: Uint8Array) => bytes;

export function ImagePreview({ item }: { item: LibraryItem }) {
  const bytes = useItemContent(item, asBlob, "Failed to load image:");
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (bytes.status !== "ready") return;
    const made = URL.createObjectURL(new Blob([bytes.value as BlobPart], { type: imageMime(item.name) }));
    setUrl(made);
    return () => {
      URL.revokeObjectURL(made);
      setUrl(null);
    };
  }, [bytes, item.name]);
  if (bytes.status === "failed") return <PreviewFailed message="Failed to load image" error={bytes.error} />;
  if (url === null) return <p className="lib-preview-loading">Loading...</p>;
  return <img className="lib-image" src={url} alt={item.name} />;
}
