// The program's way to the native backend: the backend and the desktop libraries it
// needs (GTK, WebKitGTK) live in a module beside the program, loaded only when a native
// window is about to open, so the loopback backend starts without them.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/log.h"
#include "shell/native/native_backend.h"
#include "shell/window_module.h"

namespace morvask::shell::native {

namespace {

struct Module {
    int (*display_available)() = nullptr;
    int (*run)(ShellApp*, const NativeOptions*) = nullptr;
    std::string error;
};

const Module& module() {
    static const Module loaded = [] {
        Module m;
        std::string path = window_module_path().string();
        // Never unloaded: the backend's threads and callbacks live until the process ends.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* error = ::dlerror();
            m.error = error ? error : path;
            return m;
        }
        m.display_available = reinterpret_cast<int (*)()>(::dlsym(handle, "morvask_native_display_available"));
        m.run = reinterpret_cast<int (*)(ShellApp*, const NativeOptions*)>(::dlsym(handle, "morvask_native_run"));
        if (!m.display_available || !m.run) m.error = path + " lacks the native backend's entry points";
        return m;
    }();
    return loaded;
}

bool display_named() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wayland && *wayland);
}

}  // namespace

bool display_available() {
    if (!display_named()) return false;
    const Module& m = module();
    if (!m.error.empty()) {
        log_line("[IPC] ", "the desktop window module could not be loaded: " + m.error);
        return false;
    }
    return m.display_available() != 0;
}

int run_native(ShellApp& app, const NativeOptions& options) {
    if (!display_available()) {
        log_line("[IPC] ", "no display for the native window");
        return 1;
    }
    return module().run(&app, &options);
}

}  // namespace morvask::shell::native
