// Text into HTML: the four characters that could open markup or leave an
// attribute become references; apostrophes and line feeds stay.
export function escapeHtml(text: string): string {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
}
