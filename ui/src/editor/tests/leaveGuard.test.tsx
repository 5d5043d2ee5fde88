// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { leaveThen, LEAVE_WAIT_MS, waitBeforeLeaving } from "../../services/navigation";
import { inAppHref, useLeaveWait } from "../leaveGuard";

// The clicks the page leaves alone would make jsdom try a navigation it lacks.
const keepHere = (event: Event) => event.preventDefault();
beforeEach(() => document.addEventListener("click", keepHere));

afterEach(() => {
  document.removeEventListener("click", keepHere);
  cleanup();
  vi.useRealTimers();
});

function deferred() {
  let resolve!: () => void;
  const promise = new Promise<void>((r) => (resolve = r));
  return { promise, resolve };
}

function Page({ finish, navigate }: { finish: () => Promise<void>; navigate: (to: string) => void }) {
  useLeaveWait(finish, navigate, "/editor/d1");
  return (
    <>
      <a href="/notes?x=1">Notes</a>
      <a href="/editor/d1">This document</a>
      <div contentEditable="true" suppressContentEditableWarning>
        <a href="/tables">a link in the text</a>
      </div>
    </>
  );
}

describe("which clicks leave the page", () => {
  const origin = window.location.origin;
  const linkIn = (html: string) => {
    document.body.innerHTML = html;
    return document.querySelector("a") as Element;
  };
  it.each([
    ["an in-application link", '<a href="/notes?x=1#top">n</a>', {}, "/notes?x=1#top"],
    ["a link with Ctrl held", '<a href="/notes">n</a>', { ctrlKey: true }, null],
    ["a middle click", '<a href="/notes">n</a>', { button: 1 }, null],
    ["a link to another site", '<a href="https://example.com/">n</a>', {}, null],
    ["a download", '<a href="/file.pdf" download>n</a>', {}, null],
    ["a link opening another window", '<a href="/notes" target="_blank">n</a>', {}, null],
    ["a link inside the document's text", '<div contenteditable="true"><a href="/notes">n</a></div>', {}, null],
  ])("%s", (_case, html, keys, expected) => {
    const target = linkIn(html);
    const event = { defaultPrevented: false, button: 0, metaKey: false, ctrlKey: false, shiftKey: false, altKey: false, target, ...keys };
    expect(inAppHref(event, origin)).toBe(expected);
  });
});

describe("leaving the Editor page waits for its write", () => {
  it("a link is followed only after the write finished, and one to the open page is left alone", async () => {
    const write = deferred();
    const navigate = vi.fn();
    render(<Page finish={() => write.promise} navigate={navigate} />);

    fireEvent.click(screen.getByText("This document"));
    fireEvent.click(screen.getByText("a link in the text"));
    fireEvent.click(screen.getByText("Notes"));
    await act(async () => {});
    expect(navigate).not.toHaveBeenCalled();

    await act(async () => write.resolve());
    expect(navigate.mock.calls).toEqual([["/notes?x=1"]]);
  });

  it("the sidebar's way out waits the same, and nothing waits once the page is gone", async () => {
    const write = deferred();
    const { unmount } = render(<Page finish={() => write.promise} navigate={() => {}} />);
    const go = vi.fn();
    leaveThen(go);
    await act(async () => {});
    expect(go).not.toHaveBeenCalled();
    await act(async () => write.resolve());
    expect(go).toHaveBeenCalledTimes(1);

    unmount();
    const after = vi.fn();
    leaveThen(after);
    expect(after).toHaveBeenCalledTimes(1);
  });

  it("a write that never answers holds the user for the bound only", async () => {
    vi.useFakeTimers();
    render(<Page finish={() => new Promise(() => {})} navigate={() => {}} />);
    let left = false;
    void waitBeforeLeaving().then(() => (left = true));
    await vi.advanceTimersByTimeAsync(LEAVE_WAIT_MS - 1);
    expect(left).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(left).toBe(true);
  });
});
