#pragma once
// System libraries that only some commands need (HTTP, ZIP, digests, Unicode) are opened
// on first use instead of at start-up, so the program starts without them: each user keeps
// a table of the library's functions, filled by name the first time it is needed.

#include <string>

namespace morvask {

class SharedLibrary {
public:
    // Opens `soname` with the system's search rules; it stays loaded until the process ends.
    explicit SharedLibrary(const char* soname);

    // Fills `slot` with the function `name` (null when missing; the first miss is kept as
    // the error).
    template <class Function>
    void bind(Function& slot, const char* name) {
        slot = reinterpret_cast<Function>(symbol(name));
    }

    // Empty when the library and every function bound so far were found; otherwise the
    // loader's text, e.g. "libcurl.so.4: cannot open shared object file: ...".
    const std::string& error() const { return error_; }

private:
    void* symbol(const char* name);

    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace morvask
