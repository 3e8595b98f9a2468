/*
 * Fills a table of libcrypto function pointers on the first call to crypto() and returns that same
 * table from then on. The static's initialiser runs once even when several threads arrive
 * together. A load error is kept beside the table, so later calls throw the same text without
 * trying again.
 */
#include "base/crypto_library.h"

#include <stdexcept>
#include <string>

#include "base/shared_library.h"

namespace morvask {

const CryptoLibrary& crypto() {
    struct Loaded {
        CryptoLibrary crypto{};
        std::string error;
    };
    static const Loaded loaded = [] {
        Loaded l;
        SharedLibrary library(MORVASK_CRYPTO_SONAME);
        CryptoLibrary& c = l.crypto;
        library.bind(c.MD_CTX_new, "EVP_MD_CTX_new");
        library.bind(c.MD_CTX_free, "EVP_MD_CTX_free");
        library.bind(c.DigestInit_ex, "EVP_DigestInit_ex");
        library.bind(c.DigestUpdate, "EVP_DigestUpdate");
        library.bind(c.DigestFinal_ex, "EVP_DigestFinal_ex");
        library.bind(c.Digest, "EVP_Digest");
        library.bind(c.md5, "EVP_md5");
        library.bind(c.sha256, "EVP_sha256");
        library.bind(c.sha384, "EVP_sha384");
        library.bind(c.sha512, "EVP_sha512");
        library.bind(c.EncodeBlock, "EVP_EncodeBlock");
        library.bind(c.DecodeBlock, "EVP_DecodeBlock");
        // Read after the last bind and copied out, because `library` is local to this initialiser.
        l.error = library.error();
        return l;
    }();
    if (!loaded.error.empty()) throw std::runtime_error("the digest library could not be loaded: " + loaded.error);
    return loaded.crypto;
}

}  // namespace morvask
