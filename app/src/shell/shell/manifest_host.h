#pragma once
// Fills the parts of a ShellHost that the application manifest fixes:
// window `main`, the application's identity and the shell commands its
// capability grants.
#include "manifest/app_manifest.h"
#include "shell/shell_host.h"

namespace lumra::shell {

void apply_manifest(ShellHost& host, const manifest::AppManifest& manifest);

}  // namespace lumra::shell
