// Writes the fixture workbook's package with the page's own writer, for
// LibreOffice to read (see README.md).
import { writeFileSync } from "node:fs";
import { it } from "vitest";

import { xlsxBytes } from "../xlsx";
import { XLSX_FIXTURE } from "./xlsxFixture";

it("writes the fixture package", async () => {
  const out = process.env.LUMRA_XLSX_FIXTURE_OUT;
  if (!out) throw new Error("set LUMRA_XLSX_FIXTURE_OUT to the file to write");
  writeFileSync(out, await xlsxBytes(XLSX_FIXTURE));
});
