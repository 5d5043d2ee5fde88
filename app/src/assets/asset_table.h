#pragma once
// The interface's production build, compiled into the executable.
#include "manifest/embedded_assets.h"

namespace lumra::assets {

// Every file of the build, Brotli-compressed, keyed by "/" + its path.
const manifest::EmbeddedAssets& embedded_assets();

}  // namespace lumra::assets
