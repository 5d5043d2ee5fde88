// @vitest-environment jsdom
import { render } from "@testing-library/react";
import { useRef } from "react";
import { describe, expect, it } from "vitest";

import { useAutoGrow } from "./useAutoGrow";

function Box({ text, contentHeight }: { text: string; contentHeight: number }) {
  const box = useRef<HTMLTextAreaElement>(null);
  useAutoGrow(box, text, 200);
  return (
    <textarea
      ref={(el) => {
        box.current = el;
        if (el) Object.defineProperty(el, "scrollHeight", { configurable: true, get: () => contentHeight });
      }}
      value={text}
      readOnly
    />
  );
}

describe("useAutoGrow", () => {
  it.each([
    ["an empty box keeps its own height", "", 500, "auto"],
    ["a few lines are shown whole", "one\ntwo", 64, "64px"],
    ["a long text stops at the cap", "many lines", 500, "200px"],
  ])("%s", (_name, text, contentHeight, height) => {
    const { container } = render(<Box text={text} contentHeight={contentHeight} />);
    expect(container.querySelector("textarea")!.style.height).toBe(height);
  });
});
