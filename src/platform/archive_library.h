/*
 * Declares a table of libarchive function pointers and the accessor that fills it on first use.
 * Callers check the accessor's result, then make their libarchive calls through the table.
 */
#pragma once
// libarchive, opened the first time a ZIP archive is read.

#include <archive.h>
#include <archive_entry.h>

#include "base/result.h"

namespace morvask::platform {

// decltype does not evaluate its operand, so each signature follows the header without a link-time
// reference to the function. A new member also needs a bind in archive_library(), or it stays
// null.
struct ArchiveLibrary {
    decltype(&::archive_read_new) read_new;
    decltype(&::archive_read_free) read_free;
    decltype(&::archive_read_support_format_zip_seekable) read_support_format_zip_seekable;
    decltype(&::archive_read_add_passphrase) read_add_passphrase;
    decltype(&::archive_read_set_format_option) read_set_format_option;
    decltype(&::archive_filter_bytes) filter_bytes;
    decltype(&::archive_read_open_fd) read_open_fd;
    decltype(&::archive_read_next_header) read_next_header;
    decltype(&::archive_read_data) read_data;
    decltype(&::archive_error_string) error_string;
    decltype(&::archive_entry_filetype) entry_filetype;
    decltype(&::archive_entry_is_encrypted) entry_is_encrypted;
    decltype(&::archive_entry_pathname) entry_pathname;
    decltype(&::archive_entry_pathname_utf8) entry_pathname_utf8;
    decltype(&::archive_entry_perm) entry_perm;
    // Gives 0 when the entry carries no size; entry_size_is_set tells that apart from an empty
    // file.
    decltype(&::archive_entry_size) entry_size;
    decltype(&::archive_entry_size_is_set) entry_size_is_set;
};

// Loaded once; the error says why the library cannot be used.
Result<const ArchiveLibrary*> archive_library();

}  // namespace morvask::platform
