// @vitest-environment jsdom
// Chat text: the dialect's rules, and model or web text that tries to
// become markup, script or a dangerous link.
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it, vi } from "vitest";

import { parseInline, parseMarkdown, safeLinkAddress } from "./markdown";
import { MarkdownContent } from "./MarkdownContent";
import { openInAppWebview, type WebviewDeps } from "./openInAppWebview";

describe("inline marks", () => {
  it.each<[string, unknown[]]>([
    ["a **b** c", [{ kind: "text", text: "a " }, { kind: "bold", text: "b" }, { kind: "text", text: " c" }]],
    ["*i*", [{ kind: "italic", text: "i" }]],
    // A bold span holding one asterisk is not bold; its first pair is italic.
    ["**a*b**", [{ kind: "text", text: "*" }, { kind: "italic", text: "a" }, { kind: "text", text: "b**" }]],
    ["`**x**`", [{ kind: "code", text: "**x**" }]],
    ["[site](https://x.test/a)", [{ kind: "link", text: "site", href: "https://x.test/a" }]],
    ["[m]( MAILTO:a@b.c )", [{ kind: "link", text: "m", href: "MAILTO:a@b.c" }]],
    ["[run](javascript:alert(1))", [{ kind: "text", text: "run)" }]],
    ["``", [{ kind: "text", text: "``" }]],
  ])("%j", (text, parts) => {
    expect(parseInline(text)).toEqual(parts);
  });
});

describe("blocks", () => {
  it("closes a code block that is still streaming and names its language", () => {
    expect(parseMarkdown("Look:\n```python\nx = 1\n")).toEqual([
      { kind: "paragraph", inline: [{ kind: "text", text: "Look:" }] },
      { kind: "break" },
      { kind: "code", language: "python", code: "x = 1\n\n" },
    ]);
  });

  it("a fence without a language has none, and its header reads code", () => {
    expect(parseMarkdown("```\nplain\n```")).toEqual([{ kind: "code", language: null, code: "plain\n" }]);
    expect(renderToStaticMarkup(<MarkdownContent content={"```one line```"} />)).toContain("<span>code</span>");
  });

  it("headings, lists of each kind and breaks", () => {
    const kinds = parseMarkdown("# H\n#### h4\n- a\n* b\n1. c\n2. d\n\ntext").map((b) =>
      b.kind === "heading" ? `h${b.level}` : b.kind === "list" ? `${b.ordered ? "ol" : "ul"}${b.items.length}` : b.kind,
    );
    expect(kinds).toEqual(["h1", "h4", "ul2", "ol2", "break", "paragraph"]);
  });

  it("empty content renders nothing", () => {
    expect(renderToStaticMarkup(<MarkdownContent content="" />)).toBe("");
  });
});

describe("links", () => {
  it.each([
    ["https://x.test", "https://x.test"],
    ["  HTTP://x.test  ", "HTTP://x.test"],
    ["mailto:a@b.c", "mailto:a@b.c"],
    ["javascript:alert(1)", null],
    ["JaVaScRiPt:alert(1)", null],
    [" javascript:alert(1)", null],
    ["java\tscript:alert(1)", null],
    ["&#106;avascript:alert(1)", null],
    ["data:text/html,<script>alert(1)</script>", null],
    ["file:///etc/passwd", null],
    ["lumra://localhost/settings", null],
    ["//evil.test/x", null],
    ["/chat", null],
  ])("%j keeps the address %j", (address, href) => {
    expect(safeLinkAddress(address)).toBe(href);
  });
});

const HOSTILE = [
  "<script>alert(1)</script>",
  '<img src=x onerror="alert(1)">',
  "[click](javascript:alert(1))",
  "[click](JAVASCRIPT:alert(1))",
  "[click]( javascript:alert(1))",
  "[click](&#106;&#97;vascript:alert(1))",
  "[click](data:text/html;base64,PHNjcmlwdD4=)",
  "[click](file:///etc/passwd)",
  "[click](lumra://localhost/settings)",
  '**<b onclick="x()">bold</b>**',
  "`<iframe src=https://evil.test>`",
  "```html\n<script>steal()</script>\n```",
  '# <svg onload="alert(1)">',
  "- <a href=javascript:alert(1)>x</a>",
  "[ok](https://fine.test/?q=\"><script>x</script>)",
  "[mail](mailto:a@b.c)",
];

describe("hostile chat text", () => {
  const html = renderToStaticMarkup(<MarkdownContent content={HOSTILE.join("\n")} />);
  const doc = new DOMParser().parseFromString(`<div>${html}</div>`, "text/html");

  it("becomes text: no element the dialect does not make, no handler attribute", () => {
    const tags = new Set([...doc.body.querySelectorAll("*")].map((el) => el.tagName.toLowerCase()));
    for (const tag of tags) expect(["div", "p", "span", "strong", "em", "code", "pre", "h1", "ul", "li", "a", "button", "svg", "path", "rect", "br"]).toContain(tag);
    for (const el of doc.body.querySelectorAll("*"))
      for (const attr of el.getAttributeNames()) expect(attr.startsWith("on")).toBe(false);
    expect(doc.body.textContent).toContain("<script>alert(1)</script>");
    expect(doc.body.textContent).toContain('<img src=x onerror="alert(1)">');
  });

  it("links only https and mailto addresses", () => {
    const hrefs = [...doc.body.querySelectorAll("a")].map((a) => a.getAttribute("href"));
    expect(hrefs).toEqual(['https://fine.test/?q="><script>x</script>', "mailto:a@b.c"]);
    for (const a of doc.body.querySelectorAll("a")) {
      expect(a.getAttribute("target")).toBe("_blank");
      expect(a.getAttribute("rel")).toBe("noopener noreferrer");
    }
  });
});

describe("openInAppWebview", () => {
  const deps = (over: Partial<WebviewDeps>): WebviewDeps => ({
    inAppWindow: true,
    transport: "window",
    invoke: vi.fn(async () => null),
    open: vi.fn(),
    ...over,
  });

  it("takes over web links in the window and opens them in a web view", () => {
    const d = deps({});
    expect(openInAppWebview("HTTPS://x.test/", d)).toBe(true);
    expect(d.invoke).toHaveBeenCalledWith("open_webview_url", { url: "HTTPS://x.test/" });
  });

  it.each([
    ["mailto:a@b.c", true],
    ["javascript:alert(1)", true],
    ["https://x.test/", false],
  ])("leaves %j alone (in window: %s)", (url, inWindow) => {
    const d = deps({ inAppWindow: inWindow });
    expect(openInAppWebview(url, d)).toBe(false);
    expect(d.invoke).not.toHaveBeenCalled();
    expect(d.open).not.toHaveBeenCalled();
  });

  it("opens a browser tab over the loopback bridge, and after a failed web view", async () => {
    const http = deps({ transport: "http" });
    expect(openInAppWebview("https://x.test/", http)).toBe(true);
    expect(http.open).toHaveBeenCalledWith("https://x.test/", "_blank", "noopener,noreferrer");
    expect(http.invoke).not.toHaveBeenCalled();
    const failing = deps({ invoke: vi.fn(async () => Promise.reject("no window")) });
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(openInAppWebview("https://x.test/", failing)).toBe(true);
    await vi.waitFor(() => expect(failing.open).toHaveBeenCalledWith("https://x.test/", "_blank", "noopener,noreferrer"));
  });
});
