/*
 * Supplies the web window's start page and puts it on disk. The page is one constant text;
 * private_temp_folder makes a folder once and remembers it, and write_landing_file stores the text
 * in whichever folder it is given. Failures of the system calls come back as a Result that carries
 * the errno text.
 */
#include "shell/landing_page.h"

#include <fcntl.h>
#include <unistd.h>

#include <glib.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace lumra::shell {

const std::string& landing_page_html() {
  // Built on the first call and kept until the process ends, so callers may hold on to the
  // returned reference.
  static const std::string html = R"HTML(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="UTF-8">
<meta name="viewport" content="width=device-width, initial-scale=1.0">
<title>LUMRA Web</title>
<style>
  * { box-sizing: border-box; }
  html, body { margin: 0; min-height: 100%; }
  body {
    background: #0a0c14; color: #f4f4f5;
    font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif;
    display: flex; flex-direction: column; min-height: 100vh;
  }
  main { width: 100%; max-width: 580px; margin: 12vh auto 0; padding: 0 20px; flex: 1; }
  .logo { display: flex; flex-direction: column; align-items: center; gap: 12px; margin-bottom: 32px; }
  .logo-mark {
    width: 48px; height: 48px; border-radius: 12px; background: #1a1d2b;
    display: flex; align-items: center; justify-content: center; color: #a5b4fc;
  }
  .logo-label { font-size: 18px; font-weight: 600; letter-spacing: 0.02em; }
  .search { position: relative; width: 100%; }
  .search svg { position: absolute; left: 16px; top: 50%; transform: translateY(-50%); color: #71717a; }
  .search input {
    width: 100%; height: 48px; padding: 0 16px 0 46px; border-radius: 12px;
    border: 1px solid #27272a; background: #12141f; color: #f4f4f5; font-size: 15px; outline: none;
  }
  .search input:focus { border-color: #6366f1; }
  h2 { font-size: 12px; text-transform: uppercase; letter-spacing: 0.08em; color: #a1a1aa; margin: 40px 0 12px; }
  .links { display: grid; grid-template-columns: repeat(4, 1fr); gap: 12px; }
  .links a {
    display: flex; flex-direction: column; align-items: center; gap: 8px; padding: 16px 8px;
    border-radius: 12px; background: #12141f; border: 1px solid #1f2130; color: #e4e4e7;
    text-decoration: none; font-size: 13px;
  }
  .links a:hover { border-color: #3f3f46; }
  .links .icon { font-size: 22px; }
  footer { max-width: 580px; margin: 40px auto 24px; padding: 16px 20px 0; border-top: 1px solid #1f2130;
    color: #71717a; font-size: 12px; text-align: center; width: 100%; }
</style>
</head>
<body>
<main>
  <div class="logo">
    <div class="logo-mark">
      <svg width="28" height="28" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.6"
           stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">
        <circle cx="12" cy="12" r="9"/><path d="M3 12h18"/>
        <path d="M12 3a14 14 0 0 1 0 18a14 14 0 0 1 0-18z"/>
      </svg>
    </div>
    <div class="logo-label">LUMRA Web</div>
  </div>
  <div class="search">
    <svg width="18" height="18" viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2"
         stroke-linecap="round" aria-hidden="true"><circle cx="11" cy="11" r="7"/><path d="M20 20l-3.5-3.5"/></svg>
    <input id="q" type="text" placeholder="Search the web or enter a URL" autofocus autocomplete="off">
  </div>
  <h2>Quick Links</h2>
  <div class="links">
    <a href="https://github.com"><span class="icon">&#x1F4BB;</span>GitHub</a>
    <a href="https://en.wikipedia.org"><span class="icon">&#x1F4D6;</span>Wikipedia</a>
    <a href="https://news.ycombinator.com"><span class="icon">&#x1F4F0;</span>News</a>
  </div>
</main>
<footer><p>Ephemeral browsing. No cookies, no tracking, no persistent data. Your search never leaves this window.</p></footer>
<script>
  (function () {
    var field = document.getElementById("q");
    field.focus();
    field.addEventListener("keydown", function (e) {
      if (e.key !== "Enter") return;
      var text = field.value.trim();
      if (!text) return;
      var looksLikeAddress = /^https?:\/\//.test(text) || (/^[A-Za-z0-9-]+\./.test(text) && !/ /.test(text));
      if (looksLikeAddress) {
        window.location.href = /^https?:\/\//.test(text) ? text : "https://" + text;
      } else {
        window.location.href = "https://html.duckduckgo.com/html/?q=" + encodeURIComponent(text);
      }
    });
  })();
</script>
</body>
</html>
)HTML";
  return html;
}

Result<std::filesystem::path> private_temp_folder() {
  static std::mutex mutex;
  static std::filesystem::path folder;
  // Held across both the test and the creation, so two threads calling at once cannot make two
  // folders.
  std::lock_guard lock(mutex);
  if (!folder.empty()) return folder;
  // mkdtemp overwrites the six X characters in place, so this must be a writable string;
  // afterwards it holds the real name, for instance /tmp/lumra-web-a1B2c3.
  std::string pattern = (std::filesystem::path(g_get_tmp_dir()) / "lumra-web-XXXXXX").string();
  // mkdtemp makes the folder with mode 0700 under a name nobody can guess.
  if (!mkdtemp(pattern.data())) return fail(std::string("create private folder: ") + std::strerror(errno));
  // Remembered only after success: a failed attempt leaves `folder` empty and the next call tries
  // again.
  folder = pattern;
  return folder;
}

Result<std::filesystem::path> write_landing_file(const std::filesystem::path& folder) {
  // The process id keeps the names of running processes apart: process 4242 writes
  // lumra-landing-4242.html, and a second call in it rewrites the same file.
  auto path = folder / ("lumra-landing-" + std::to_string(getpid()) + ".html");
  // O_NOFOLLOW makes the open fail when the last part of the path is a symlink, and O_TRUNC
  // empties an existing file so that no old tail remains. The mode 0600 applies only when the file
  // is created. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail("write start page: " + std::string(std::strerror(errno)));
  const std::string& html = landing_page_html();
  size_t done = 0;
  // write may store less than it was given. If 4000 of 6000 bytes went out, `done` is 4000 and the
  // next round sends the remaining 2000 from there.
  while (done < html.size()) {
    ssize_t n = write(fd, html.data() + done, html.size() - done);
    // A signal arrived before anything was written, so `done` still holds and the same piece is
    // sent again.
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, since repeating a write that makes no progress could loop
    // forever.
    if (n <= 0) {
      // Saved first because close may change errno.
      int err = errno;
      close(fd);
      return fail("write start page: " + std::string(std::strerror(err)));
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
  return path;
}

}  // namespace lumra::shell
