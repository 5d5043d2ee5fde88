/*
 * Reads a JSON text from the page, turns it into an Invocation and hands it to the router with a
 * Responder, or answers an error at once when the message is malformed. Copies of the Responder
 * share one ReplySlot. Its first answer, or its destructor when the last copy goes, passes a
 * Delivery to the main thread, which sends the envelope to the page.
 */
#include "shell/ipc_bridge.h"

#include <atomic>
#include <memory>

#include "common/bounded_json.h"
#include "shell/bridge_script.h"

namespace lumra::shell {
namespace {

struct Delivery {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  std::string text;
};

// Runs on the main thread: the reply object and its context are WebKit's
// and must be used and released there.
gboolean deliver(gpointer data) {
  // Takes ownership of the Delivery, so it is deleted on return; the two references inside are
  // plain pointers and are released by hand below.
  std::unique_ptr<Delivery> d(static_cast<Delivery*>(data));
  JSCValue* value = jsc_value_new_string(d->context, d->text.c_str());
  webkit_script_message_reply_return_value(d->reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(d->reply);
  g_object_unref(d->context);
  return G_SOURCE_REMOVE;
}

// Holds one reference to the reply and one to its context. They pass to the Delivery, and the
// destructor makes sure one is created, so the slot never releases them itself.
class ReplySlot {
 public:
  ReplySlot(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ReplySlot(const ReplySlot&) = delete;
  ReplySlot& operator=(const ReplySlot&) = delete;

  ~ReplySlot() { answer(fail("Command ended without an answer")); }

  void answer(const Result<Answer>& result) {
    // Only the first caller gets past this exchange, even with several threads; a second Delivery
    // would release the same references again.
    if (answered_.exchange(true)) return;
    auto* d = new Delivery{reply_, context_, envelope_text(result)};
    g_main_context_invoke(nullptr, deliver, d);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::atomic<bool> answered_{false};
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer user_data) {
  auto slot = std::make_shared<ReplySlot>(reply, jsc_value_get_context(value));
  Responder respond = [slot](Result<Answer> r) { slot->answer(r); };

  if (!jsc_value_is_string(value)) {
    respond(fail("IPC message must be a JSON text"));
    // TRUE tells WebKit that the reply is taken care of, whether it was sent already or comes
    // later.
    return TRUE;
  }
  gchar* raw = jsc_value_to_string(value);
  // Nesting is bounded while the text is read: the arguments are copied and
  // written out again on their way to the dispatcher.
  auto parsed = common::parse_bounded<nlohmann::ordered_json>(raw);
  g_free(raw);
  if (parsed.error == common::ParseError::kTooDeep) {
    respond(fail("IPC message is " + common::describe_parse_error(parsed.error)));
    return TRUE;
  }
  nlohmann::ordered_json& message = parsed.value;
  if (!parsed || !message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    respond(fail("IPC message must be an object with a command name"));
    return TRUE;
  }
  Invocation call;
  call.name = message["cmd"].get<std::string>();
  // A text under "bytes" wins over "args": the call then carries the decoded buffer and its args
  // are left as constructed.
  if (auto b = message.find("bytes"); b != message.end() && b->is_string()) {
    gsize size = 0;
    guchar* raw_bytes = g_base64_decode(b->get_ref<const std::string&>().c_str(), &size);
    call.bytes = std::string(reinterpret_cast<char*>(raw_bytes), size);
    g_free(raw_bytes);
  } else {
    // A missing "args" becomes an empty object, while one that is present but null or an array is
    // refused below.
    call.args = message.value("args", nlohmann::ordered_json::object());
    if (!call.args.is_object()) {
      respond(fail("IPC arguments must be an object"));
      return TRUE;
    }
  }
  const auto* router = static_cast<const CommandRouter*>(user_data);
  (*router)(std::move(call), std::move(respond));
  return TRUE;
}

}  // namespace

gulong install_ipc_handler(WebKitUserContentManager* manager, const CommandRouter* router) {
  std::string name(kMessageHandler);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, name.c_str(), nullptr);
  // The handler name is the signal's detail, so on_message hears this handler's messages only.
  std::string signal = "script-message-with-reply-received::" + name;
  return g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), const_cast<CommandRouter*>(router));
}

}  // namespace lumra::shell
