/*
 * Shows the native open, save and message dialogs for the page. The dialogs do not block: the call
 * returns once one is on screen, and the responder waits on the heap until the "response" signal
 * takes it back and answers. Paths chosen in a file dialog pass through answer_for, which adds
 * them to the file-system scope so that later file commands can reach them.
 */
#include <cctype>
#include <filesystem>
#include <memory>

#include "shell/plugins/plugins.h"

namespace lumra::shell {
namespace {

// What a file dialog needs after show_chooser has returned. It is allocated there, travels as the
// signal's data pointer and is freed by on_chooser_response. It points to the scope itself because
// the PluginContext lives only as long as the call.
struct PendingDialog {
  Responder respond;
  FsScope* scope;
  bool multiple = false;
  bool save = false;
};

// What the page receives for a choice: null when cancelled, one path, or a
// list with `multiple`. Every chosen path joins the file-system scope.
nlohmann::ordered_json answer_for(const std::vector<std::string>& paths, bool multiple, FsScope& scope) {
  for (const auto& p : paths) scope.allow_pick(p);
  if (paths.empty()) return nullptr;
  if (multiple) return paths;
  return paths.front();
}

// Entries of the wrong type are skipped and do not fail the dialog; without a "filters" array the
// chooser simply shows no filter.
void add_filters(GtkFileChooser* chooser, const nlohmann::ordered_json& args) {
  auto it = args.find("filters");
  if (it == args.end() || !it->is_array()) return;
  for (const auto& f : *it) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.value("name", std::string("Files")).c_str());
    if (auto ext = f.find("extensions"); ext != f.end() && ext->is_array()) {
      for (const auto& e : *ext) {
        if (!e.is_string()) continue;
        // Case-insensitive, as the desktop's own dialogs match extensions.
        std::string pattern = "*.";
        // "mp3" becomes "*.[mM][pP]3". The unsigned type matters, since isalpha is undefined for
        // the negative values a plain char can take in non-ASCII text.
        for (unsigned char c : e.get<std::string>()) {
          if (std::isalpha(c)) {
            pattern += '[';
            pattern += static_cast<char>(std::tolower(c));
            pattern += static_cast<char>(std::toupper(c));
            pattern += ']';
          } else {
            pattern += static_cast<char>(c);
          }
        }
        gtk_file_filter_add_pattern(filter, pattern.c_str());
      }
    }
    // The new filter has a floating reference that the chooser takes over, so it is not released
    // here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes ownership back from the signal, so the state is freed when this handler returns.
  std::unique_ptr<PendingDialog> pending(static_cast<PendingDialog*>(data));
  std::vector<std::string> paths;
  // Cancelling or closing the dialog leaves the list empty, which answer_for turns into null.
  if (response == GTK_RESPONSE_ACCEPT) {
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* l = files; l; l = l->next) {
      paths.emplace_back(static_cast<char*>(l->data));
      // GTK hands over both the list and its strings; each name is copied before it is freed.
      g_free(l->data);
    }
    g_slist_free(files);
  }
  // Drops the reference that show_chooser got on creation and kept for the time the dialog was
  // open.
  g_object_unref(dialog);
  pending->respond(Answer{answer_for(paths, pending->multiple, *pending->scope)});
}

void show_chooser(PluginContext& ctx, const nlohmann::ordered_json& args, bool save, Responder respond) {
  // A save dialog yields one path whatever the page asks for.
  bool multiple = !save && args.value("multiple", false);
  // A picker supplied by the host replaces the dialog and answers at once; its paths join the
  // scope in the same way.
  if (ctx.host.pick_files) {
    auto paths = ctx.host.pick_files(args, save);
    return respond(Answer{answer_for(paths, multiple, ctx.scope)});
  }
  bool directory = !save && args.value("directory", false);
  GtkFileChooserAction action = save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                            : GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title = args.value("title", std::string(save ? "Save File" : "Open File"));
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(title.c_str(), ctx.window, action, nullptr, nullptr);
  GtkFileChooser* fc = GTK_FILE_CHOOSER(chooser);
  gtk_file_chooser_set_select_multiple(fc, multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(fc, TRUE);
  if (auto dp = args.find("defaultPath"); dp != args.end() && dp->is_string()) {
    std::string p = dp->get<std::string>();
    // Saving uses only the last part as the suggested name, so "/tmp/report.pdf" offers
    // "report.pdf"; opening takes the whole text as the folder to start in.
    if (save)
      gtk_file_chooser_set_current_name(fc, std::filesystem::path(p).filename().c_str());
    else
      gtk_file_chooser_set_current_folder(fc, p.c_str());
  }
  add_filters(fc, args);
  auto* pending = new PendingDialog{std::move(respond), &ctx.scope, multiple, save};
  g_signal_connect(chooser, "response", G_CALLBACK(on_chooser_response), pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void show_message(PluginContext& ctx, const nlohmann::ordered_json& args, Responder respond) {
  auto message = text_arg(args, "message");
  if (!message) return respond(fail(message.error()));
  std::string kind = args.value("kind", std::string("info"));
  GtkMessageType type = kind == "error" ? GTK_MESSAGE_ERROR : kind == "warning" ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO;
  // The text goes in as an argument to "%s", so a percent sign in it is shown and not read as a
  // format directive.
  GtkWidget* dialog = gtk_message_dialog_new(ctx.window, GTK_DIALOG_DESTROY_WITH_PARENT, type, GTK_BUTTONS_OK,
                                             "%s", message->c_str());
  if (auto t = args.find("title"); t != args.end() && t->is_string())
    gtk_window_set_title(GTK_WINDOW(dialog), t->get<std::string>().c_str());
  // The dialog outlives this call, so the responder moves to the heap; the response handler frees
  // it.
  auto* held = new Responder(std::move(respond));
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint, gpointer data) {
                     std::unique_ptr<Responder> r(static_cast<Responder*>(data));
                     // The dialog is gone before the page hears back and goes on.
                     gtk_widget_destroy(GTK_WIDGET(d));
                     (*r)(Answer{});
                   }),
                   held);
  gtk_widget_show(dialog);
}

}  // namespace

void run_dialog_plugin(PluginContext& ctx, const ShellCommand& cmd, const nlohmann::ordered_json& args,
                       Responder respond) {
  if (cmd.command == "open") return show_chooser(ctx, args, false, std::move(respond));
  if (cmd.command == "save") return show_chooser(ctx, args, true, std::move(respond));
  if (cmd.command == "message") return show_message(ctx, args, std::move(respond));
  respond(fail(unsupported_text(cmd.full_name)));
}

}  // namespace lumra::shell
