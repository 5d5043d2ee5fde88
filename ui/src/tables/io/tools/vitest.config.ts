// Runs only the fixture writer, never the unit tests.
import { defineConfig } from "vitest/config";

export default defineConfig({
  test: { include: ["src/tables/io/tools/*.tool.ts"], environment: "node" },
});
