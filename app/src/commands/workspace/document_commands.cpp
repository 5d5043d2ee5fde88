/*
 * Adds the document commands to the dispatcher's table. The handlers that work on saved documents
 * read their arguments into locals, make one store call through in_store and answer with a record,
 * a list or null. extract_document is the exception: it hands its text to extract_content and
 * builds its JSON here.
 */
#include "commands/workspace/extract.h"
#include "commands/workspace/frame.h"
#include "commands/workspace/register.h"
#include "documents/documents.h"

namespace lumra::workspace {

void register_document_commands(dispatch::CommandTable& table) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  (void)table.add(
      {"create_document", Task, {{"title", Text}, {"docType", Text}, {"content", OptText}, {"scopeId", OptText}}},
      [](CommandContext& ctx) -> Answer {
        auto title = ctx.args.text("title");
        auto doc_type = ctx.args.text("docType");
        auto content = ctx.args.opt_text("content");
        auto scope_id = ctx.args.opt_text("scopeId");
        return answer_record(in_store(ctx, [&](store::LocalStore& s) {
          // Missing content becomes an empty string, so the store cannot tell it from content
          // given as "".
          return store::doc_create(s, title, doc_type, content.value_or(""), scope_id);
        }));
      });

  (void)table.add(
      {"update_document",
       Task,
       {{"id", Text}, {"title", OptText}, {"content", OptText}, {"status", OptText}, {"expectedUpdatedAt", OptText}}},
      [](CommandContext& ctx) -> Answer {
        auto id = ctx.args.text("id");
        auto title = ctx.args.opt_text("title");
        auto content = ctx.args.opt_text("content");
        auto status = ctx.args.opt_text("status");
        auto expected_updated_at = ctx.args.opt_text("expectedUpdatedAt");
        // Here the optionals are passed on unchanged, unlike in create_document: a field left out
        // stays distinct from one set to "", for example a title to leave out and a title to
        // blank.
        return answer_record(in_store(ctx, [&](store::LocalStore& s) {
          return store::doc_update(s, id, title, content, status, expected_updated_at);
        }));
      });

  (void)table.add({"get_documents", Task, {{"scopeId", OptText}}}, [](CommandContext& ctx) -> Answer {
    auto scope_id = ctx.args.opt_text("scopeId");
    // The scope is handed on as an optional, so a call without scopeId still reaches doc_list.
    return answer_list(in_store(ctx, [&](store::LocalStore& s) { return store::doc_list(s, scope_id); }));
  });

  (void)table.add({"get_document", Task, {{"id", Text}}}, [](CommandContext& ctx) -> Answer {
    auto id = ctx.args.text("id");
    return answer_record(in_store(ctx, [&](store::LocalStore& s) { return store::doc_get(s, id); }));
  });

  (void)table.add({"delete_document", Task, {{"id", Text}}}, [](CommandContext& ctx) -> Answer {
    auto id = ctx.args.text("id");
    return answer_null(in_store(ctx, [&](store::LocalStore& s) { return store::doc_delete(s, id); }));
  });

  // Needs neither the state nor the store: it answers with no library open.
  (void)table.add({"extract_document", Task, {{"content", Text}, {"ext", Text}}}, [](CommandContext& ctx) -> Answer {
    auto content = ctx.args.text("content");
    auto ext = ctx.args.text("ext");
    // The builder needs a finished ExtractedContent, so it has no case for text that was blank.
    return answer(extract_content(content, ext), [](const ExtractedContent& e) {
      // Built at run time, so its keys go out in byte order.
      nlohmann::ordered_json out;
      // ordered_json writes keys as inserted and does not sort them, so a new key has to be put at
      // its byte-order place by hand.
      out["extension"] = e.extension;
      // Counts the bytes of the trimmed text, not its characters: "é" adds 2.
      out["length"] = e.length;
      out["text"] = e.text;
      return out;
    });
  });
}

}  // namespace lumra::workspace
