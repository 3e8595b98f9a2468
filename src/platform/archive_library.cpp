/*
 * Looks up the libarchive functions by name at run time and collects them in one table. The first
 * call does the loading, and later calls reuse its outcome, whether that is a usable table or an
 * error. The returned pointer refers to static storage, so callers must not free it.
 */
#include "platform/archive_library.h"

#include "base/shared_library.h"

namespace morvask::platform {

Result<const ArchiveLibrary*> archive_library() {
    struct Loaded {
        ArchiveLibrary archive{};
        std::string error;
    };
    // The language serialises the initialisation of a local static, so threads that arrive
    // together wait for a single load. A failure is kept as well and is not retried in this
    // process.
    static const Loaded loaded = [] {
        Loaded l;
        SharedLibrary library(MORVASK_ARCHIVE_SONAME);
        ArchiveLibrary& a = l.archive;
        library.bind(a.read_new, "archive_read_new");
        library.bind(a.read_free, "archive_read_free");
        library.bind(a.read_support_format_zip_seekable, "archive_read_support_format_zip_seekable");
        library.bind(a.read_add_passphrase, "archive_read_add_passphrase");
        library.bind(a.read_set_format_option, "archive_read_set_format_option");
        library.bind(a.filter_bytes, "archive_filter_bytes");
        library.bind(a.read_open_fd, "archive_read_open_fd");
        library.bind(a.read_next_header, "archive_read_next_header");
        library.bind(a.read_data, "archive_read_data");
        library.bind(a.error_string, "archive_error_string");
        library.bind(a.entry_filetype, "archive_entry_filetype");
        library.bind(a.entry_is_encrypted, "archive_entry_is_encrypted");
        library.bind(a.entry_pathname, "archive_entry_pathname");
        library.bind(a.entry_pathname_utf8, "archive_entry_pathname_utf8");
        library.bind(a.entry_perm, "archive_entry_perm");
        library.bind(a.entry_size, "archive_entry_size");
        library.bind(a.entry_size_is_set, "archive_entry_size_is_set");
        l.error = library.error();
        return l;
    }();
    // An error withholds the whole table, even if some of the functions were bound.
    if (!loaded.error.empty()) return make_error("the ZIP library could not be loaded: " + loaded.error);
    return &loaded.archive;
}

}  // namespace morvask::platform
