// Generated inputs for the conversion benchmarks: agent HTML of a given
// size, and a document of N pages of about a page of text each.
import { htmlToEditorJson } from "../convert/importHtml";
import { AGENT_HTML } from "../tests/fixtures/agentHtml";

export function agentHtmlOf(bytes: number): string {
  const parts: string[] = [];
  let size = 0;
  for (let i = 0; size < bytes; i++) {
    const part = `${AGENT_HTML[i % AGENT_HTML.length][1]}\n<p>Section ${i}: the harbour walk continues past <strong>two bridges</strong> and <a href="https://example.org/${i}">a market</a>.</p>\n`;
    parts.push(part);
    size += part.length;
  }
  return parts.join("");
}

/**
 * A long report as the agent writes one: sections of a heading, prose
 * paragraphs with marks and links, a list, and now and then a chart or a
 * diagram.
 */
export function reportHtmlOf(bytes: number): string {
  const parts: string[] = [];
  let size = 0;
  for (let i = 0; size < bytes; i++) {
    let part = `<h2>Section ${i}</h2>\n`;
    for (let j = 0; j < 4; j++) {
      part += `<p>The harbour walk continues past <strong>two bridges</strong>, the <em>old market</em> and the ferry landing, where <a href="https://example.org/${i}/${j}">the timetable</a> lists the crossings of the day; the river is wide here and the light changes quickly.</p>\n`;
    }
    part += "<ul>\n<li>First point of the section</li>\n<li>Second point, with <code>inline code</code></li>\n</ul>\n";
    if (i % 10 === 0) part += `<div data-type="chart-block" data-chart-config="{&quot;type&quot;:&quot;bar&quot;,&quot;title&quot;:&quot;S${i}&quot;,&quot;data&quot;:[{&quot;name&quot;:&quot;a&quot;,&quot;value&quot;:1}]}"></div>\n`;
    if (i % 10 === 5) part += '<pre><code class="language-mermaid">graph TD; A--&gt;B</code></pre>\n';
    parts.push(part);
    size += part.length;
  }
  return parts.join("");
}

/** About 3.5 KB of HTML per page, a full letter page of text with some blocks. */
export function pagesOf(count: number): string {
  const page = JSON.parse(htmlToEditorJson(reportHtmlOf(3500))).root.children;
  const pages = Array.from({ length: count }, () => ({
    type: "page",
    version: 1,
    page: { size: "letter", orientation: "portrait", margins: { top: 64, right: 72, bottom: 64, left: 72 }, background: "#ffffff" },
    children: page,
  }));
  return JSON.stringify({ root: { type: "root", version: 1, children: pages } });
}
