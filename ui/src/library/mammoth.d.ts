// The DOCX converter's self-contained browser build (the package's own
// entry pulls in Node modules).
declare module "mammoth/mammoth.browser.min.js" {
  const mammoth: {
    convertToHtml(input: { arrayBuffer: ArrayBuffer }): Promise<{ value: string; messages: unknown[] }>;
  };
  export default mammoth;
}
