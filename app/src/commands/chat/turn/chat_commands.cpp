/*
 * Turns named command arguments into chat turns and cancel requests. The two sending handlers each
 * fill a TurnRequest and pass it to turn_answer, which fetches the application state and runs the
 * turn; the image handler first reads a file from disk and base64-encodes it into the same field
 * that chat_send takes ready-made. Cancelling runs no turn: it reaches the state's cancel_flags by
 * tab id. Failures travel back as error text in the answer.
 */
#include "commands/chat/turn/chat_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include "commands/chat/turn/turn_log.h"
#include "image_ops/base64.h"

namespace lumra::chat::turn {
namespace {

using dispatch::Answer;
using dispatch::CommandContext;

std::string system_error(int code) { return std::strerror(code); }

// Reads the whole file into memory, or returns the system's error text. Each path out after the
// open closes fd by hand, so a new early return must do the same.
Result<std::vector<std::uint8_t>> read_image_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(system_error(errno));
  std::vector<std::uint8_t> bytes;
  struct stat info {};
  // Refuses by reported size before reading anything; exactly 268435456 bytes still passes. If
  // fstat fails, the read loop's own check is what limits the size.
  if (::fstat(fd, &info) == 0 && static_cast<uint64_t>(info.st_size) > MAX_IMAGE_FILE_BYTES) {
    ::close(fd);
    return fail("the file is larger than 256 MiB");
  }
  std::uint8_t buffer[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal interrupted the read before any data came, so it is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first because close may overwrite errno.
      const int code = errno;
      ::close(fd);
      return fail(system_error(code));
    }
    if (n == 0) break;
    // Needed besides the fstat check because a file can grow while being read, and a pipe or
    // device reports no useful size. Testing before the insert keeps bytes within the limit.
    if (bytes.size() + static_cast<size_t>(n) > MAX_IMAGE_FILE_BYTES) {
      ::close(fd);
      return fail("the file is larger than 256 MiB");
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return bytes;
}

Answer turn_answer(CommandContext& ctx, TurnRequest request, const TurnDeps& deps) {
  auto state = ctx.state();
  if (!state) return fail(state.error());
  auto answer = run_chat_turn(**state, std::move(request), deps);
  if (!answer) return fail(answer.error());
  return std::move(*answer);
}

}  // namespace

void register_chat_commands(dispatch::CommandTable& table, TurnDeps deps) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  (void)table.add({"chat_send",
                   Task,
                   {{"message", Text},
                    {"scopeContext", OptText},
                    {"tabId", OptText},
                    {"conversationId", OptText},
                    {"deepThink", OptBool},
                    {"imageBase64", OptText},
                    {"maxTokens", OptU32},
                    {"scopeId", OptText},
                    {"inlineContext", OptText},
                    {"systemPrompt", OptText}}},
                  [deps](CommandContext& ctx) -> Answer {
                    TurnRequest request;
                    request.message = ctx.args.text("message");
                    request.scope_context = ctx.args.opt_text("scopeContext");
                    request.tab_id = ctx.args.opt_text("tabId");
                    request.conversation_id = ctx.args.opt_text("conversationId");
                    // An absent deepThink counts as false.
                    request.deep_think = ctx.args.opt_bool("deepThink").value_or(false);
                    request.image_base64 = ctx.args.opt_text("imageBase64");
                    request.max_tokens = ctx.args.opt_u32("maxTokens");
                    request.scope_id = ctx.args.opt_text("scopeId");
                    request.inline_context = ctx.args.opt_text("inlineContext");
                    request.system_prompt = ctx.args.opt_text("systemPrompt");
                    return turn_answer(ctx, std::move(request), deps);
                  });

  (void)table.add({"chat_send_image", Task, {{"message", Text}, {"imagePath", Text}}},
                  [deps](CommandContext& ctx) -> Answer {
                    TurnRequest request;
                    request.message = ctx.args.text("message");
                    const std::string path = ctx.args.text("imagePath");
                    // Read before the state is fetched, so an unreadable file ends the command
                    // without starting a turn.
                    auto bytes = read_image_file(path);
                    if (!bytes) return fail("Failed to read image: " + bytes.error());
                    request.image_base64 = image_ops::base64_encode(*bytes);
                    return turn_answer(ctx, std::move(request), deps);
                  });
}

void register_cancel_chat_command(dispatch::CommandTable& table) {
  using enum dispatch::ArgKind;
  using enum dispatch::Mode;
  (void)table.add({"cancel_chat", Now, {{"tabId", Text}}}, [](CommandContext& ctx) -> Answer {
    const std::string tab_id = ctx.args.text("tabId");
    auto state = ctx.state();
    if (!state) return fail(state.error());
    // The answer is null whether or not cancel reported a flagged tab; only the log tells the two
    // apart.
    if ((*state)->cancel_flags.cancel(tab_id)) turn_log()->info("cancel_chat: flagged tab {}", tab_id);
    return nullptr;
  });
}

}  // namespace lumra::chat::turn
