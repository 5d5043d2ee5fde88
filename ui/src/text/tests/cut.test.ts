import { describe, expect, it } from "vitest";

import { cutCodePoints, cutWithEllipsis, escapeHtml } from "../cut";

describe("cuts on code points", () => {
  it.each([
    ["short", 10, "short"],
    ["abcdef", 3, "abc"],
    ["ab😀cd", 2, "ab"],
    ["ab😀cd", 3, "ab😀"],
    ["😀😀😀", 2, "😀😀"],
    // A lone high surrogate at the end stays one character and is kept whole.
    ["a\ud83d", 1, "a"],
    ["", 5, ""],
  ])("%j cut to %i is %j", (text, n, out) => {
    expect(cutCodePoints(text, n)).toBe(out);
  });

  it("never ends inside a pair at any length", () => {
    const text = "x😀".repeat(50);
    for (let n = 0; n < 120; n++) {
      const cut = cutCodePoints(text, n);
      const last = cut.charCodeAt(cut.length - 1);
      expect(last >= 0xd800 && last <= 0xdbff).toBe(false);
      expect([...cut].length).toBe(Math.min(n, 100));
    }
  });

  it("adds the mark only when something was cut", () => {
    expect(cutWithEllipsis("abc", 3, "...")).toBe("abc");
    expect(cutWithEllipsis("abcd", 3, "...")).toBe("abc...");
    expect(cutWithEllipsis("😀".repeat(49), 48, "…")).toBe("😀".repeat(48) + "…");
  });

  it("escapes the five markup characters", () => {
    expect(escapeHtml(`<a href="x">Tom & 'Jerry'</a>`)).toBe("&lt;a href=&quot;x&quot;&gt;Tom &amp; &#39;Jerry&#39;&lt;/a&gt;");
  });
});
