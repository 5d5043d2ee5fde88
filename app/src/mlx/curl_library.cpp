/*
 * Opens libcurl at run time and fills a table of function pointers that callers use in place of
 * linked calls. The first curl_library() call does the opening, the symbol lookup and the global
 * initialisation, in that order; later calls share its result.
 */
#include "mlx/curl_library.h"

#include <dlfcn.h>

namespace lumra::mlx {
namespace {

Result<CurlLibrary> open_curl() {
  // Kept open for the process's life: transfers may run until exit.
  void* handle = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    return fail(std::string("libcurl could not be opened: ") + (why ? why : "unknown error"));
  }
  std::string missing;
  // The slot's own pointer type is deduced and used for the cast, so a symbol needs no type
  // written twice. Only the first missing name is kept for the error text.
  auto find = [&]<class F>(F& slot, const char* name) {
    slot = reinterpret_cast<F>(::dlsym(handle, name));
    if (!slot && missing.empty()) missing = name;
  };
  CurlLibrary lib{};
  find(lib.easy_init, "curl_easy_init");
  find(lib.easy_setopt, "curl_easy_setopt");
  find(lib.easy_getinfo, "curl_easy_getinfo");
  find(lib.easy_perform, "curl_easy_perform");
  find(lib.easy_cleanup, "curl_easy_cleanup");
  find(lib.easy_strerror, "curl_easy_strerror");
  find(lib.slist_append, "curl_slist_append");
  find(lib.slist_free_all, "curl_slist_free_all");
  find(lib.multi_init, "curl_multi_init");
  find(lib.multi_add_handle, "curl_multi_add_handle");
  find(lib.multi_perform, "curl_multi_perform");
  find(lib.multi_poll, "curl_multi_poll");
  find(lib.multi_info_read, "curl_multi_info_read");
  find(lib.multi_remove_handle, "curl_multi_remove_handle");
  find(lib.multi_cleanup, "curl_multi_cleanup");
  find(lib.url, "curl_url");
  find(lib.url_set, "curl_url_set");
  find(lib.url_get, "curl_url_get");
  find(lib.url_cleanup, "curl_url_cleanup");
  find(lib.url_strerror, "curl_url_strerror");
  find(lib.free, "curl_free");
  decltype(&::curl_global_init) global_init = nullptr;
  find(global_init, "curl_global_init");
  // This test has to come before the next call, since global_init is itself null when its symbol
  // was not found.
  if (!missing.empty()) return fail("libcurl could not be opened: it has no " + missing);
  if (const CURLcode rc = global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK)
    return fail(std::string("libcurl could not be initialised: ") + lib.easy_strerror(rc));
  return lib;
}

}  // namespace

Result<const CurlLibrary*> curl_library() {
  // A function-local static is initialised once even when threads race here. A failure is stored
  // too, so a failed opening is not tried again.
  static const Result<CurlLibrary> opened = open_curl();
  if (!opened) return fail(opened.error());
  return &*opened;
}

}  // namespace lumra::mlx
