// @vitest-environment jsdom
import { describe, expect, it } from "vitest";

import { htmlNestsDeeperThan } from "../format/htmlDepth";

const times = (s: string, n: number) => s.repeat(n);

describe("how deep stored HTML nests", () => {
  it.each([
    ["250 nested divs are too deep", `${times("<div>", 250)}x${times("</div>", 250)}`, true],
    ["250 self-closed divs, which HTML reads as open, are too deep", times("<div/>", 250), true],
    ["100,000 nested spans are too deep, told at once", `${times("<span>", 100000)}x`, true],
    ["150 nested divs", `${times("<div>", 150)}x${times("</div>", 150)}`, false],
    ["500 paragraphs never closed", times("<p>text ", 500), false],
    ["500 list items never closed", `<ul>${times("<li>item ", 500)}</ul>`, false],
    ["a table of 300 rows of unclosed cells", `<table>${times("<tr><td>a<td>b", 300)}</table>`, false],
    ["500 line breaks and pictures", times("a<br>b<img src=x>", 500), false],
    ["an SVG of 400 self-closed paths", `<svg>${times('<path d="M0 0"/>', 400)}</svg><p>after</p>`, false],
    ["divs inside a comment", `<!--${times("<div>", 400)}--><p>x</p>`, false],
    ["divs inside a script", `<script>${times("<div>", 400)}</script><p>x</p>`, false],
    ["a '>' inside a quoted attribute", times('<b title="a>b">', 150) + "x", false],
    ["plain text with '<' signs", times("1 < 2 and ", 1000), false],
    ["closing tags that were never opened", times("</div>", 400), false],
  ])("%s", (_name, html, deep) => {
    expect(htmlNestsDeeperThan(html)).toBe(deep);
  });
});
