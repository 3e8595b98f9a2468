/*
 * Resolves the ICU functions by name on first use, keeps the pointers and any load error in one
 * static object, and gives each caller that table or an exception.
 */
#include "base/icu_library.h"

#include <stdexcept>
#include <string>

#include "base/shared_library.h"

// The library's functions carry its version in their names (u_strToLower_72): the
// headers' renaming gives the exact names.
#define MORVASK_ICU_TEXT(name) #name
// The extra macro level lets the renaming expand first; # applied directly would yield
// u_strToLower without its version.
#define MORVASK_ICU_NAME(name) MORVASK_ICU_TEXT(name)

namespace morvask {

const IcuLibrary& icu() {
    struct Loaded {
        IcuLibrary icu{};
        std::string error;
    };
    static const Loaded loaded = [] {
        Loaded l;
        SharedLibrary library(MORVASK_ICU_SONAME);
        IcuLibrary& c = l.icu;
        library.bind(c.strFromUTF8WithSub, MORVASK_ICU_NAME(u_strFromUTF8WithSub));
        library.bind(c.strToUTF8WithSub, MORVASK_ICU_NAME(u_strToUTF8WithSub));
        library.bind(c.strToLower, MORVASK_ICU_NAME(u_strToLower));
        library.bind(c.cnv_open, MORVASK_ICU_NAME(ucnv_open));
        library.bind(c.cnv_close, MORVASK_ICU_NAME(ucnv_close));
        library.bind(c.cnv_toUChars, MORVASK_ICU_NAME(ucnv_toUChars));
        l.error = library.error();
        return l;
    }();
    // A failed load is kept as well: later calls throw the same text without trying again.
    if (!loaded.error.empty()) throw std::runtime_error("the Unicode library could not be loaded: " + loaded.error);
    return loaded.icu;
}

}  // namespace morvask
