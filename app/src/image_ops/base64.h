#pragma once
// The Base64 codec lives in encoding/; image code keeps its short names.
#include "encoding/base64.h"

namespace lumra::image_ops {
using encoding::base64_decode;
using encoding::base64_encode;
}  // namespace lumra::image_ops
