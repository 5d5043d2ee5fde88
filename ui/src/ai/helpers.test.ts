// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";

import { testBridge } from "../test/fakeBridge";
import { generateChartConfig, generateDiagramCode, runTextAction } from "./helpers";

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});

const reply = (content: string) => ({ id: "m1", role: "assistant", content, timestamp: "", conversation_id: "c1" });

describe("runTextAction", () => {
  it("fix sends the fix prompt, an empty line and the text, with the system prompt and 512 tokens, and nothing else", async () => {
    testBridge().on("chat_send", () => reply("Fixed text."));
    await expect(runTextAction("fix", "teh text")).resolves.toBe("Fixed text.");
    expect(testBridge().callsOf("chat_send")).toEqual([
      {
        message: "Fix the grammar, spelling, and punctuation in the following text. Return only the corrected text:\n\nteh text",
        systemPrompt: "You are a text editing assistant. Output ONLY the rewritten text — no commentary, no tool calls, no markdown fences.",
        maxTokens: 512,
      },
    ]);
  });

  it("a scope context handed in is sent as scopeContext", async () => {
    testBridge().on("chat_send", () => reply("Short."));
    await runTextAction("shorten", "long words", "Project: thesis");
    expect(testBridge().callsOf("chat_send")[0]).toMatchObject({
      message: "Make the following text more concise while keeping the meaning:\n\nlong words",
      scopeContext: "Project: thesis",
    });
  });

  it.each<[string, unknown, string]>([
    ["a plain reply", reply("Better."), "ok:Better."],
    ["a reply that is itself a text", "As text.", "ok:As text."],
    ["an empty content", reply(""), "error:Model returned empty response"],
    ["no content at all", { conversation_id: "c1" }, "error:Model returned empty response"],
    [
      "the warming-up notice (no conversation_id)",
      { id: "m", role: "assistant", content: "LUMRA is warming up — the local model is still loading. Try again in a moment.", timestamp: "" },
      "error:The local model is still loading",
    ],
    [
      "the notice that the model could not start, with its reason",
      { id: "m", role: "assistant", content: "The local model could not start: invalid magic characters. Relaunch.", timestamp: "" },
      "error:The local model could not start: invalid magic characters. Relaunch.",
    ],
    ["canned small talk (conversation_id null)", { ...reply("Hi there!"), conversation_id: null }, "error:Model returned empty response"],
  ])("%s", async (_name, answer, expected) => {
    testBridge().on("chat_send", () => answer);
    const got = await runTextAction("rewrite", "x").then(
      (text) => `ok:${text}`,
      (e: Error) => `error:${e.message}`,
    );
    expect(got).toBe(expected);
  });

  it("a failing call fails with the backend's text unchanged", async () => {
    testBridge().on("chat_send", () => Promise.reject("Inference stream error (500): boom"));
    await expect(runTextAction("expand", "x")).rejects.toBe("Inference stream error (500): boom");
  });
});

describe("generateChartConfig", () => {
  it("answers the parsed value with its extra fields", async () => {
    testBridge().on("generate_chart_config", () => '{"type":"bar","data":[{"name":"A","value":1}],"xKey":"name","yKey":"value"}');
    await expect(generateChartConfig("sales")).resolves.toEqual({ type: "bar", data: [{ name: "A", value: 1 }], xKey: "name", yKey: "value" });
    expect(testBridge().callsOf("generate_chart_config")).toEqual([{ description: "sales" }]);
  });

  it.each([
    ["no data", '{"type":"bar"}'],
    ["data that is not a list", '{"type":"bar","data":{"a":1}}'],
    ["no type", '{"data":[]}'],
    ["not an object", "[1,2]"],
    ["null", "null"],
  ])("%s fails with the invalid-configuration text", async (_name, text) => {
    testBridge().on("generate_chart_config", () => text);
    await expect(generateChartConfig("x")).rejects.toThrow("Invalid chart configuration returned by model");
  });

  it("text that does not parse fails with the parser's message", async () => {
    testBridge().on("generate_chart_config", () => "{type: bar");
    let message = "";
    try {
      JSON.parse("{type: bar");
    } catch (e) {
      message = (e as Error).message;
    }
    await expect(generateChartConfig("x")).rejects.toThrow(message);
  });

  it("a backend failure passes its text unchanged", async () => {
    testBridge().on("generate_chart_config", () => Promise.reject("Model did not return valid JSON"));
    await expect(generateChartConfig("x")).rejects.toBe("Model did not return valid JSON");
  });
});

describe("generateDiagramCode", () => {
  it.each<[string, unknown, string]>([
    ["surrounding blank lines are dropped", "\n\n graph TD\n  A --> B\n\n", "ok:graph TD\n  A --> B"],
    ["only white space", " \n\t ", "error:Model did not return diagram code"],
    ["an empty answer", "", "error:Model did not return diagram code"],
    ["no text at all", null, "error:Model did not return diagram code"],
  ])("%s", async (_name, answer, expected) => {
    testBridge().on("generate_diagram_code", () => answer);
    const got = await generateDiagramCode("flow").then(
      (code) => `ok:${code}`,
      (e: Error) => `error:${e.message}`,
    );
    expect(got).toBe(expected);
    expect(testBridge().callsOf("generate_diagram_code")).toEqual([{ description: "flow" }]);
  });
});
