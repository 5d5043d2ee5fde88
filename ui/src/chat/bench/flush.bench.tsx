// @vitest-environment jsdom
// One flush of a streaming answer: the raw text normalised and the
// streaming message drawn again, at 10, 50 and 100 KB. Each iteration adds
// one delta of six characters, as a frame of a live stream does. Run: npm run bench:chat
import { flushSync } from "react-dom";
import { createRoot } from "react-dom/client";
import { bench, describe } from "vitest";

import { MarkdownContent } from "../../components";
import { MessageView } from "../MessageView";
import { normalizeStreamText, StreamText } from "../../services/chat/streamText";
import type { ChatMessage } from "../../services/chat/types";
import { answerText } from "./answerText";

const base: ChatMessage = { id: "m1", role: "assistant", content: "", isStreaming: true, timestamp: 0 };
const views = {
  // The chat's view: only the piece after the last blank line is parsed again.
  message: (content: string) => <MessageView message={{ ...base, content }} />,
  // For comparison: the whole answer parsed and drawn each time.
  whole: (content: string) => <MarkdownContent content={content} />,
};

function streamingMessage(kb: number, view: (content: string) => React.ReactNode) {
  const container = document.createElement("div");
  document.body.appendChild(container);
  const root = createRoot(container);
  const stream = new StreamText();
  const draw = (delta: string) => {
    const content = stream.append(delta);
    flushSync(() => root.render(view(content)));
  };
  const text = answerText(kb * 1024 + 400_000);
  let at = kb * 1024;
  draw(text.slice(0, at));
  return () => draw(text.slice(at, (at += 6)));
}

for (const [name, view] of Object.entries(views)) {
  describe(`one flush of a streaming answer (${name})`, () => {
    for (const kb of [10, 50, 100]) bench(`${kb} KB`, streamingMessage(kb, view), { time: 2000, warmupTime: 500 });
  });
}

// For comparison: normalising the whole raw text, as each flush would
// without StreamText.
describe("normalising the whole raw text", () => {
  for (const kb of [10, 50, 100]) {
    const raw = answerText(kb * 1024);
    bench(`${kb} KB`, () => void normalizeStreamText(raw), { time: 1000 });
  }
});
