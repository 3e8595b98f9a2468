#pragma once
// Signatures of update archives: a public-key file and signature files in the signing
// tool's text format, checked with Ed25519 (plain, or over the BLAKE2b-512 digest of the
// file) and with the global signature that binds the trusted comment.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/byte_io.h"
#include "base/result.h"

namespace morvask::shell {

struct UpdatePublicKey {
    std::array<uint8_t, 8> key_id{};
    std::array<uint8_t, 32> key{};
};

// `setting` is the base64 text of a whole public-key file (its comment line and key line).
Result<UpdatePublicKey> parse_update_public_key(std::string_view setting);

// Checks `data` against `signature_text`: the signature file's four lines, or the base64
// text of that file. On success the trusted comment is returned.
Result<std::string> verify_update_signature(ByteView data, std::string_view signature_text,
                                            const UpdatePublicKey& key);

}  // namespace morvask::shell
