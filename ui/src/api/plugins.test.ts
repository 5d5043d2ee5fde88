// @vitest-environment jsdom
import { describe, expect, it, vi } from "vitest";

import { createFakeBridge } from "../test/fakeBridge";
import { createHttpBridge } from "./bridge";
import { acceptForFilters, matchesFilters, openLink, pickFiles, sendNotification } from "./plugins";

const IMAGES = [{ name: "Images", extensions: ["png", "JPG", ".jpeg", "png"] }];

function httpBridge() {
  return createHttpBridge("tok", {
    fetch: vi.fn() as unknown as typeof fetch,
    EventSource: class {} as unknown as typeof EventSource,
    origin: "http://127.0.0.1:1",
  });
}

function chooseOnClick(files: File[] | null) {
  // The browser's picker: a click on the input picks `files`, or cancels.
  const click = vi.spyOn(HTMLInputElement.prototype, "click").mockImplementation(function (this: HTMLInputElement) {
    if (files === null) {
      this.dispatchEvent(new Event("cancel"));
      return;
    }
    Object.defineProperty(this, "files", { value: files, configurable: true });
    this.dispatchEvent(new Event("change"));
  });
  return click;
}

describe("file filters", () => {
  it.each([
    [IMAGES, ".png,.jpg,.jpeg"],
    [[{ name: "All", extensions: ["*"] }], ""],
    [undefined, ""],
  ])("accept for %j is %j", (filters, accept) => {
    expect(acceptForFilters(filters)).toBe(accept);
  });

  it.each([
    ["photo.PNG", true],
    ["photo.jpeg", true],
    ["notes.txt", false],
    ["png", false],
  ])("%s matches the image filter: %s", (name, ok) => {
    expect(matchesFilters(name, IMAGES)).toBe(ok);
  });
});

describe("pickFiles over the loopback bridge", () => {
  it("uses a hidden file input with the dialog's filters and reads the chosen file's bytes", async () => {
    let input: HTMLInputElement | null = null;
    const click = vi.spyOn(HTMLInputElement.prototype, "click").mockImplementation(function (this: HTMLInputElement) {
      input = this;
      Object.defineProperty(this, "files", { value: [new File([new Uint8Array([1, 2, 3])], "a.png"), new File(["x"], "b.txt")] });
      this.dispatchEvent(new Event("change"));
    });
    const files = await pickFiles({ bridge: httpBridge(), win: window }, { filters: IMAGES, multiple: true });
    expect(input!.accept).toBe(".png,.jpg,.jpeg");
    expect(input!.multiple).toBe(true);
    expect(input!.style.display).toBe("none");
    // A file outside the filters is not handed on; the input is gone again.
    expect(files!.map((f) => [f.name, f.path])).toEqual([["a.png", null]]);
    expect([...(await files![0].read())]).toEqual([1, 2, 3]);
    expect(document.querySelector("[data-lumra-file-input]")).toBeNull();
    click.mockRestore();
  });

  it("answers null when the user cancels", async () => {
    const click = chooseOnClick(null);
    await expect(pickFiles({ bridge: httpBridge(), win: window })).resolves.toBeNull();
    click.mockRestore();
  });
});

describe("pickFiles in the application window", () => {
  it("asks the dialog plugin and reads through the file-system plugin", async () => {
    const bridge = createFakeBridge();
    bridge.on("plugin:dialog|open", () => "/home/u/pics/cat.png");
    bridge.on("plugin:fs|read_file", () => new Uint8Array([9]));
    const files = await pickFiles({ bridge, win: window }, { filters: IMAGES });
    expect(bridge.callsOf("plugin:dialog|open")).toEqual([{ multiple: false, filters: IMAGES }]);
    expect(files!.map((f) => [f.name, f.path])).toEqual([["cat.png", "/home/u/pics/cat.png"]]);
    expect([...(await files![0].read())]).toEqual([9]);
    expect(bridge.callsOf("plugin:fs|read_file")).toEqual([{ path: "/home/u/pics/cat.png" }]);
    bridge.on("plugin:dialog|open", () => null);
    await expect(pickFiles({ bridge, win: window })).resolves.toBeNull();
  });
});

describe("links and notifications", () => {
  it("opens a link in a new browsing context over the loopback bridge, and through the shell in the window", () => {
    const open = vi.fn();
    openLink({ bridge: httpBridge(), win: { open } as unknown as Window }, "https://x.test/");
    expect(open).toHaveBeenCalledWith("https://x.test/", "_blank", "noopener,noreferrer");
    const bridge = createFakeBridge();
    bridge.on("plugin:shell|open", () => null);
    openLink({ bridge, win: { open } as unknown as Window }, "https://y.test/");
    expect(bridge.callsOf("plugin:shell|open")).toEqual([{ path: "https://y.test/" }]);
    expect(open).toHaveBeenCalledTimes(1);
  });

  it.each<[string, unknown, unknown, boolean, string[]]>([
    ["granted already", true, null, true, ["is_permission_granted", "notify"]],
    ["granted on asking", false, "granted", true, ["is_permission_granted", "request_permission", "notify"]],
    ["denied", false, "denied", false, ["is_permission_granted", "request_permission"]],
  ])("a notification when the permission is %s", async (_n, granted, asked, sent, cmds) => {
    const bridge = createFakeBridge();
    bridge.on("plugin:notification|is_permission_granted", () => granted);
    bridge.on("plugin:notification|request_permission", () => asked);
    bridge.on("plugin:notification|notify", () => null);
    await expect(sendNotification({ bridge, win: window }, "Due today · P", "task")).resolves.toBe(sent);
    expect(bridge.calls.map(([c]) => c.replace("plugin:notification|", ""))).toEqual(cmds);
    if (sent) expect(bridge.callsOf("plugin:notification|notify")).toEqual([{ options: { title: "Due today · P", body: "task" } }]);
  });

  it("a notification answers false over the loopback bridge, without a bridge, and when the plugin fails", async () => {
    await expect(sendNotification({ bridge: httpBridge(), win: window }, "t", "b")).resolves.toBe(false);
    await expect(sendNotification({ bridge: undefined, win: window }, "t", "b")).resolves.toBe(false);
    const failing = createFakeBridge();
    failing.on("plugin:notification|is_permission_granted", () => true);
    await expect(sendNotification({ bridge: failing, win: window }, "t", "b")).resolves.toBe(false);
  });
});
