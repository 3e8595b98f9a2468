#pragma once
// Shared by the native window tests: the running shell's control, a view's title, and
// polling on the GTK main loop.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "shell/native/native_backend.h"

namespace morvask::shell::native_test {

inline native::NativeControl g_control{nullptr};

inline std::string title_of(WebKitWebView* view) {
    const char* title = view ? webkit_web_view_get_title(view) : nullptr;
    return title ? title : "";
}

// Runs `step` every `interval_ms` until it returns true, then `done`; gives up after 60 s,
// failing the test and quitting the shell.
inline void poll_every(int interval_ms, std::function<bool()> step, std::function<void()> done) {
    struct Poll {
        std::function<bool()> step;
        std::function<void()> done;
        int left;
    };
    g_timeout_add(interval_ms, +[](gpointer raw) -> gboolean {
        auto* p = static_cast<Poll*>(raw);
        if (p->step()) {
            auto done = std::move(p->done);
            delete p;
            done();
            return G_SOURCE_REMOVE;
        }
        if (--p->left == 0) {
            ADD_FAILURE() << "timed out";
            delete p;
            g_control.quit(1);
            return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
    }, new Poll{std::move(step), std::move(done), 60000 / interval_ms});
}

}  // namespace morvask::shell::native_test
