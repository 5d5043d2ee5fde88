// What other pages use of the editor's stored format.
export { isEditorJson, repairEditorJson, wrapInPage } from "./format/classify";
export { editorJsonToHtml } from "./convert/exportHtml";
export { htmlToEditorJson } from "./convert/importHtml";
export { pageDimensions, type PageSettings } from "./format/page";
