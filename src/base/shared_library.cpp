/*
 * Opens the library once in the constructor and looks up functions later, keeping only the first
 * failure's text, so a caller can bind a whole table and then check one error.
 */
#include "base/shared_library.h"

#include <dlfcn.h>

namespace morvask {

SharedLibrary::SharedLibrary(const char* soname) {
    handle_ = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* text = ::dlerror();
        error_ = text ? text : std::string(soname) + ": cannot be opened";
    }
}

void* SharedLibrary::symbol(const char* name) {
    if (!handle_) return nullptr;
    ::dlerror();
    void* found = ::dlsym(handle_, name);
    if (!found && error_.empty()) {
        const char* text = ::dlerror();
        error_ = text ? text : std::string("missing function ") + name;
    }
    return found;
}

}  // namespace morvask
