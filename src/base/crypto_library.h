#pragma once
// OpenSSL's libcrypto (digests, base64), opened the first time one of them is needed.

#include <openssl/evp.h>

namespace morvask {

struct CryptoLibrary {
    decltype(&::EVP_MD_CTX_new) MD_CTX_new;
    decltype(&::EVP_MD_CTX_free) MD_CTX_free;
    decltype(&::EVP_DigestInit_ex) DigestInit_ex;
    decltype(&::EVP_DigestUpdate) DigestUpdate;
    decltype(&::EVP_DigestFinal_ex) DigestFinal_ex;
    decltype(&::EVP_Digest) Digest;
    decltype(&::EVP_md5) md5;
    decltype(&::EVP_sha256) sha256;
    decltype(&::EVP_sha384) sha384;
    decltype(&::EVP_sha512) sha512;
    decltype(&::EVP_EncodeBlock) EncodeBlock;
    decltype(&::EVP_DecodeBlock) DecodeBlock;
};

// Loaded once; throws std::runtime_error saying why when the library cannot be used.
const CryptoLibrary& crypto();

}  // namespace morvask
