import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

const css = readFileSync(new URL("./docs.css", import.meta.url), "utf8");

// The class vocabulary the library and document pages share.
const CLASSES = `docs-page docs-page--library docs-page--editing docs-library
docs-library__controls docs-library__view-toggle docs-view-btn active docs-library__search docs-create-banner__buttons docs-create-btn
docs-library__empty docs-library__grid docs-card docs-card__preview docs-card__type-badge docs-card__info docs-card__title
docs-card__title--placeholder docs-card__meta docs-card__status docs-card__status--draft docs-card__status--in_progress
docs-card__status--complete docs-card__date docs-card__delete docs-library__list docs-list-item docs-list-item__title
docs-list-item__title--placeholder docs-list-item__type docs-list-item__status docs-list-item__status--draft
docs-list-item__status--in_progress docs-list-item__status--complete docs-list-item__date docs-list-item__delete
docs-template-menu docs-template-item docs-fullscreen-modal docs-fullscreen-modal__backdrop docs-fullscreen-modal__content
docs-fullscreen-modal__header docs-fullscreen-modal__title docs-fullscreen-modal__close docs-fullscreen-modal__body
docs-editor docs-toolbar docs-toolbar__left docs-back-btn docs-title-input docs-toolbar__right docs-status-select docs-status-dot
docs-status-label docs-save-indicator docs-save-indicator--saved docs-export-btn docs-editor-area
chart-block-wrapper chart-block-container chart-block-header chart-block-title chart-block-header__actions chart-block-edit-btn
chart-block-delete-btn chart-block-body docs-edit-drawer docs-edit-drawer__header docs-edit-drawer__title docs-edit-drawer__close
docs-edit-drawer__body`.split(/\s+/);

const TINTED = ["document", "research_paper", "investment_memo", "technical_spec", "business_plan", "meeting_notes", "literature_review", "case_study", "executive_summary", "diagram"];

describe("docs stylesheet", () => {
  it.each(CLASSES)("styles .%s", (name) => {
    expect(css).toMatch(new RegExp(`\\.${name}(?![\\w-])`));
  });

  it("tints the preview band of every document type it names", () => {
    for (const type of TINTED) expect(css).toMatch(new RegExp(`\\.docs-card__preview--${type} \\{ background: linear-gradient\\(135deg`));
  });

  it("takes every colour from the tokens, so both themes follow; fixed hues only in the type tints", () => {
    const outsideTints = css.replace(/\.docs-card__preview--\w+ \{[^}]*\}/g, "");
    expect(outsideTints.match(/#[0-9a-f]{3,8}\b/gi) ?? []).toEqual([]);
    expect(outsideTints.match(/\b(?:rgb|hsl)a?\([^)]*\)/g) ?? []).toEqual(["rgb(0 0 0 / 70%)"]);
  });
});
