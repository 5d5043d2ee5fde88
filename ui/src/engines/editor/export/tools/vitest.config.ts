// Runs only the read-back writer (ui/tests/readback/read_back.cjs starts it), never the unit tests.
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: { include: ["src/engines/editor/export/tools/*.tool.ts"], environment: "jsdom", testTimeout: 120_000 },
});
