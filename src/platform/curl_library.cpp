/*
 * Looks up the libcurl functions at run time, initialises the library and keeps the outcome for
 * the rest of the process. Callers share one static table, or get the stored error if loading or
 * initialisation failed; later calls do not try again.
 */
#include "platform/curl_library.h"

#include "base/shared_library.h"

namespace morvask::platform {

Result<const CurlLibrary*> curl_library() {
    struct Loaded {
        CurlLibrary curl{};
        std::string error;
    };
    static const Loaded loaded = [] {
        Loaded l;
        SharedLibrary library(MORVASK_CURL_SONAME);
        CurlLibrary& c = l.curl;
        library.bind(c.global_init, "curl_global_init");
        library.bind(c.easy_init, "curl_easy_init");
        library.bind(c.easy_cleanup, "curl_easy_cleanup");
        library.bind(c.easy_setopt, "curl_easy_setopt");
        library.bind(c.easy_perform, "curl_easy_perform");
        library.bind(c.easy_strerror, "curl_easy_strerror");
        library.bind(c.slist_append, "curl_slist_append");
        library.bind(c.slist_free_all, "curl_slist_free_all");
        // Strings handed out by url_get are released through this pointer.
        library.bind(c.free, "curl_free");
        library.bind(c.url, "curl_url");
        library.bind(c.url_cleanup, "curl_url_cleanup");
        library.bind(c.url_set, "curl_url_set");
        library.bind(c.url_get, "curl_url_get");
        library.bind(c.url_strerror, "curl_url_strerror");
        l.error = library.error();
        // Skipped after a load error, when the pointer may be null. Inside the static's
        // initialiser it runs once, before any caller can get the table.
        if (l.error.empty() && c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) l.error = "curl_global_init failed";
        return l;
    }();
    if (!loaded.error.empty()) return make_error("the HTTP library could not be loaded: " + loaded.error);
    return &loaded.curl;
}

}  // namespace morvask::platform
