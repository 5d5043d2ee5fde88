// SVG pictures turned into PNG data URLs through an <img> and a canvas.
// The SVG is drawn as an image, so nothing in it can run.

export const SVG_BLOB_TYPE = "image/svg+xml;charset=utf-8";

/** The scale a picture of natural width `width` is drawn at: up to 1600 px wide, never below 1 nor above 2. */
export function rasterScale(width: number): number {
  return Math.min(2, Math.max(1, 1600 / width));
}

/** The picture at `url`, loaded as an image (so nothing in it runs). */
export function loadImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error("the picture could not be loaded"));
    img.src = url;
  });
}

/**
 * The SVG at `url` as a PNG data URL on white, or null when it cannot be
 * loaded or drawn. The URL is released in every case.
 */
export async function rasterizeSvg(url: string): Promise<string | null> {
  try {
    const img = await loadImage(url);
    const w = img.naturalWidth || 1200;
    const h = img.naturalHeight || 800;
    const scale = rasterScale(w);
    const canvas = document.createElement("canvas");
    canvas.width = Math.round(w * scale);
    canvas.height = Math.round(h * scale);
    const ctx = canvas.getContext("2d");
    if (!ctx) return null;
    ctx.fillStyle = "#ffffff";
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    ctx.drawImage(img, 0, 0, canvas.width, canvas.height);
    return canvas.toDataURL("image/png");
  } catch {
    return null;
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** The SVG text as a blob URL the caller must release. */
export function svgBlobUrl(svg: string): string {
  return URL.createObjectURL(new Blob([svg], { type: SVG_BLOB_TYPE }));
}
