/*
 * Turns the configured base64 text into an Ed25519 key with its key id, and checks a signature
 * file against archive bytes with that key. Both formats are split by lines_of and decoded line by
 * line, with every length and prefix tested before bytes are copied out. Verification goes from
 * the archive's signature to the second signature over the trusted comment, and the comment is
 * returned only after both have passed.
 */
#include "shell/update_signature.h"

#include <sodium.h>

#include <cstring>
#include <vector>

#include "base/base64.h"

namespace morvask::shell {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
// The trailing space belongs to the prefix, so cutting it off leaves exactly the comment text that
// the global signature covers.
constexpr std::string_view kTrusted = "trusted comment: ";
// Two algorithm letters, the eight-byte key id and the 64-byte signature: 74 bytes.
constexpr size_t kSignatureBlob = 2 + 8 + crypto_sign_BYTES;

// The file's lines without their line ends ("\r\n" or "\n"); a last empty line is dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into the caller's buffer, which has to outlive them.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

Result<void> sodium_ready() {
    // sodium_init returns 1 when the library is already set up, so only a negative result is a
    // failure and repeated calls are fine.
    if (sodium_init() < 0) return make_error("the signature library could not be initialised");
    return {};
}

std::string hex_key_id(const std::array<uint8_t, 8>& id) {
    // Shown the way the signing tool prints it: the little-endian number in upper-case hex.
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Runs from the last byte to the first: the stored bytes 01 02 03 04 05 06 07 08 give
    // "0807060504030201".
    for (size_t i = id.size(); i-- > 0;) {
        out += digits[id[i] >> 4];
        out += digits[id[i] & 0x0F];
    }
    return out;
}

}  // namespace

Result<UpdatePublicKey> parse_update_public_key(std::string_view setting) {
    setting = trimmed(setting);
    if (setting.empty()) return make_error("no update signing key is configured in this build");
    Result<Bytes> file = base64_decode(setting);
    if (!file) return make_error("the update signing key is not base64: " + file.error());
    std::string text(file->begin(), file->end());
    std::vector<std::string_view> lines = lines_of(text);
    // rfind with position 0 tests only the start of the line, so it serves as a prefix check.
    if (lines.size() < 2 || lines[0].rfind(kUntrusted, 0) != 0)
        return make_error("the update signing key is not a public-key file");
    Result<Bytes> blob = base64_decode(trimmed(lines[1]));
    // The size test comes first, so the letter tests and the fixed offsets 2 and 10 below stay
    // inside the blob.
    if (!blob || blob->size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES || (*blob)[0] != 'E' || (*blob)[1] != 'd')
        return make_error("the update signing key is not an Ed25519 public key");
    UpdatePublicKey key;
    std::memcpy(key.key_id.data(), blob->data() + 2, key.key_id.size());
    std::memcpy(key.key.data(), blob->data() + 10, key.key.size());
    return key;
}

Result<std::string> verify_update_signature(ByteView data, std::string_view signature_text,
                                            const UpdatePublicKey& key) {
    if (Result<void> ready = sodium_ready(); !ready) return std::move(ready).take_error();
    std::string decoded_text;
    std::string_view text = trimmed(signature_text);
    if (text.rfind(kUntrusted, 0) != 0) {
        Result<Bytes> decoded = base64_decode(text);
        if (!decoded) return make_error("the update signature is neither a signature file nor its base64 text");
        decoded_text.assign(decoded->begin(), decoded->end());
        // The line views below point into decoded_text, which is why it is declared outside this
        // block.
        text = decoded_text;
    }
    std::vector<std::string_view> lines = lines_of(text);
    if (lines.size() < 4 || lines[0].rfind(kUntrusted, 0) != 0 || lines[2].rfind(kTrusted, 0) != 0)
        return make_error("the update signature is not a signature file");

    Result<Bytes> blob = base64_decode(trimmed(lines[1]));
    if (!blob || blob->size() != kSignatureBlob) return make_error("the update signature's signature line is malformed");
    const bool prehashed = (*blob)[0] == 'E' && (*blob)[1] == 'D';
    const bool plain = (*blob)[0] == 'E' && (*blob)[1] == 'd';
    if (!prehashed && !plain) return make_error("the update signature uses an unknown algorithm");
    std::array<uint8_t, 8> key_id{};
    std::memcpy(key_id.data(), blob->data() + 2, key_id.size());
    // Neither signature covers the key id, so a match proves nothing; a mismatch gives an error
    // that names both keys.
    if (key_id != key.key_id)
        return make_error("the update is signed with key " + hex_key_id(key_id) + ", not this build's key " +
                          hex_key_id(key.key_id));
    const uint8_t* signature = blob->data() + 10;

    int verified;
    if (prehashed) {
        // The digest is the unkeyed 64-byte BLAKE2b hash, and the signature is then checked over
        // those 64 bytes instead of the archive.
        std::array<uint8_t, crypto_generichash_BYTES_MAX> digest{};
        crypto_generichash(digest.data(), digest.size(), data.data(), data.size(), nullptr, 0);
        verified = crypto_sign_verify_detached(signature, digest.data(), digest.size(), key.key.data());
    } else {
        verified = crypto_sign_verify_detached(signature, data.data(), data.size(), key.key.data());
    }
    if (verified != 0) return make_error("the update's signature does not match the downloaded archive");

    // Not trimmed, because spaces at the end of the comment are part of the signed bytes.
    std::string_view trusted = lines[2].substr(kTrusted.size());
    Result<Bytes> global = base64_decode(trimmed(lines[3]));
    if (!global || global->size() != crypto_sign_BYTES)
        return make_error("the update signature's global signature is malformed");
    // The global signature covers the 64 raw signature bytes followed by the comment text, so a
    // comment taken from another signature file fails here.
    Bytes bound(signature, signature + crypto_sign_BYTES);
    bound.insert(bound.end(), trusted.begin(), trusted.end());
    if (crypto_sign_verify_detached(global->data(), bound.data(), bound.size(), key.key.data()) != 0)
        return make_error("the update signature's trusted comment does not match its global signature");
    // Copied, since the view may point into the local decoded_text.
    return std::string(trusted);
}

}  // namespace morvask::shell
