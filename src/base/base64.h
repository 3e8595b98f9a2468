#pragma once
// Base64 with the standard alphabet and "=" padding. Decoding is strict: canonical
// padding, no white space, no stray bits.

#include <string>
#include <string_view>

#include "base/byte_io.h"
#include "base/result.h"

namespace morvask {

std::string base64_encode(ByteView data);
Result<Bytes> base64_decode(std::string_view text);

}  // namespace morvask
