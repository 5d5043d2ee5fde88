// What the Chromium benchmark driver loads into its page.
export { editorJsonToHtml } from "../convert/exportHtml";
export { htmlToEditorJson } from "../convert/importHtml";
export { agentHtmlOf, pagesOf, reportHtmlOf } from "./corpus";
