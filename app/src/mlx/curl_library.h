#pragma once
// libcurl, opened when the first request or address needs it instead of
// being bound before `main`: with the libraries it brings (TLS, Kerberos,
// LDAP, SSH, IDN and their helpers, about two dozen) it was half of the
// loader's work at every start, also for a run that only prints its usage.
// The calls keep libcurl's own signatures, so setopt takes what it takes.
#include <curl/curl.h>

#include "common/result.h"

namespace lumra::mlx {

struct CurlLibrary {
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_url) url;
  decltype(&::curl_url_set) url_set;
  decltype(&::curl_url_get) url_get;
  decltype(&::curl_url_cleanup) url_cleanup;
  decltype(&::curl_url_strerror) url_strerror;
  decltype(&::curl_free) free;
};

// The system's libcurl, opened and initialised once for the process's
// life; the loader's text when it cannot be opened.
Result<const CurlLibrary*> curl_library();

}  // namespace lumra::mlx
