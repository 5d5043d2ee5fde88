// The PDF writer ships no types; this is the little of it the exports use.
declare module "pdfmake/build/pdfmake" {
  interface PdfOutput {
    getBuffer(): Promise<Uint8Array>;
    /** The drawing document itself. */
    getStream(): Promise<unknown>;
  }
  interface PdfMake {
    addVirtualFileSystem(vfs: Record<string, string | { data: string; encoding: string }>): void;
    setUrlAccessPolicy(policy: (url: string) => boolean): void;
    addFontContainer(container: unknown): void;
    addFonts(fonts: Record<string, Record<string, string>>): void;
    fonts: Record<string, Record<string, string>>;
    createPdf(definition: Record<string, unknown>): PdfOutput;
  }
  const pdfMake: PdfMake;
  export default pdfMake;
}
declare module "pdfmake/build/vfs_fonts" {
  const vfs: Record<string, string>;
  export default vfs;
}
declare module "pdfmake/build/standard-fonts/Courier" {
  const container: unknown;
  export default container;
}
