// What opening a stored document costs before the editor draws it: the
// classification (parse, clean-up, page wrap, the check that every node
// type is known), for documents of 30 and 100 pages.
import { bench, describe } from "vitest";

import { classifyLoad } from "../../../editor/loadClassification";
import { pagesOf } from "./corpus";

const thirty = pagesOf(30);
const hundred = pagesOf(100);

describe("classifying a stored document on open", () => {
  bench("30 pages", () => void classifyLoad(thirty));
  bench("100 pages", () => void classifyLoad(hundred));
  bench("100 pages: JSON.parse alone (reference)", () => void JSON.parse(hundred));
});
