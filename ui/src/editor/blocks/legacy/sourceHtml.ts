// The original markup of a legacy block, made safe to show: stored HTML
// may have come from the web, and this page can call every backend command,
// so no script, form, frame or style survives, and links lose their targets
// (a press would lead the application window away).
export async function safeSourceHtml(html: string): Promise<string> {
  const { default: DOMPurify } = await import("dompurify");
  return DOMPurify.sanitize(html, {
    USE_PROFILES: { html: true },
    FORBID_TAGS: ["style", "form", "input", "button", "textarea", "select", "iframe", "object", "embed", "link", "meta", "base"],
    FORBID_ATTR: ["href", "xlink:href", "action", "formaction", "srcset", "style"],
  });
}
