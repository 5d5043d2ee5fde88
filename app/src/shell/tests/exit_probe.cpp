// A tiny application around run_shell for the exit tests: prints "ready"
// once window `main` exists and "exit handler ran" from the exit handling.
// With the argument "close" it closes its windows itself, as a user would.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>

#include "shell/permissions.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  bool close_itself = argc > 1 && std::strcmp(argv[1], "close") == 0;
  lumra::shell::ShellHost host;
  host.granted = lumra::shell::main_window_grants();
  host.asset = [](std::string_view) -> std::optional<lumra::shell::Asset> {
    return lumra::shell::Asset{"<!DOCTYPE html><title>LUMRA AI</title>", "text/html"};
  };
  host.on_ready = [close_itself](lumra::shell::EventEmitter) {
    std::printf("ready\n");
    std::fflush(stdout);
    if (close_itself)
      g_idle_add(
          [](gpointer) -> gboolean {
            GList* windows = gtk_window_list_toplevels();
            for (GList* l = windows; l; l = l->next) gtk_window_close(GTK_WINDOW(l->data));
            g_list_free(windows);
            return G_SOURCE_REMOVE;
          },
          nullptr);
  };
  host.on_exit = [] {
    std::printf("exit handler ran\n");
    std::fflush(stdout);
  };
  return lumra::shell::run_shell(std::move(host));
}
