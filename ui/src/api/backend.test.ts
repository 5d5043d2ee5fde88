import { describe, expect, it } from "vitest";

import { normalizeExternalUrl } from "./backend";

describe("openExternalUrl normalisation", () => {
  it.each([
    ["example.com/a b", "https://example.com/a%20b"],
    ["  https://x.test/p  ", "https://x.test/p"],
    ["http://x.test", "http://x.test/"],
    ["HTTPS://X.test", "https://x.test/"],
    ["mailto:someone@example.com", null],
    ["javascript:alert(1)", null],
    ["file:///etc/passwd", null],
    ["localhost:3000", null],
    ["   ", null],
    ["", null],
    [null, null],
  ])("%j -> %j", (input, expected) => {
    expect(normalizeExternalUrl(input as string | null)).toBe(expected);
  });
});
