#pragma once
// ICU's common library (case mapping, UTF-8/UTF-16, charset converters), opened the first
// time text needs it rather than at start-up.

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

namespace morvask {

struct IcuLibrary {
    decltype(&::u_strFromUTF8WithSub) strFromUTF8WithSub;
    decltype(&::u_strToUTF8WithSub) strToUTF8WithSub;
    decltype(&::u_strToLower) strToLower;
    decltype(&::ucnv_open) cnv_open;
    decltype(&::ucnv_close) cnv_close;
    decltype(&::ucnv_toUChars) cnv_toUChars;
};

// Loaded once; throws std::runtime_error saying why when the library cannot be used.
const IcuLibrary& icu();

}  // namespace morvask
