// The file-system plugin: file access for the pages within the capability's scope. Every
// path is made canonical (symlinks resolved, ".." removed) before the scope check, so no
// link or parent step leads outside it.

#include <sys/stat.h>

#include <fstream>

#include "base/base64.h"
#include "base/file_io.h"
#include "base/os_error.h"
#include "shell/plugins.h"

namespace morvask::shell {

namespace fs = std::filesystem;

namespace {

// Larger files are refused rather than read whole into memory.
constexpr uintmax_t kMaxReadBytes = 1ull << 30;

// The path to operate on. When `follow` is false a final symlink is acted on itself
// (remove, rename, lstat); its target must still be in scope.
Result<fs::path> scoped(ShellServices& services, const std::string& path, bool follow = true) {
    // This first check covers the place the path finally leads to. With `follow` set its answer is
    // used directly, so callers then work on the resolved path and not on the text the page sent.
    Result<fs::path> allowed = check_path_scope(services.capability.fs_scope, services.bases, path);
    if (!allowed || follow) return allowed;
    // Normalising first makes filename() the real last name: "/data/x/../y" becomes "/data/y",
    // which splits into "/data" and "y".
    fs::path original = fs::path(path).lexically_normal();
    std::error_code ec;
    // Symlinks are resolved in the directory part alone. Resolving the whole path would replace a
    // final link by its target, and remove or rename would then hit the wrong file.
    fs::path parent = fs::weakly_canonical(original.parent_path(), ec);
    if (ec) return make_error("forbidden path: " + path);
    fs::path own = parent / original.filename();
    // The link's own directory needs a check too, since the first one looked at the target. With
    // "/other/link" pointing to "/data/a" and a scope of "/data", the target passes but "/other"
    // is refused here.
    Result<fs::path> parent_allowed = check_path_scope(services.capability.fs_scope, services.bases, parent);
    if (!parent_allowed) return std::move(parent_allowed).take_error();
    return own;
}

// Only regular files are read (a FIFO or device in scope would block or never end), and
// larger files are refused rather than read whole into memory.
Result<Bytes> read_all(const fs::path& path) {
    Result<Bytes> bytes = read_whole_file(path.string(), kMaxReadBytes);
    if (!bytes) return make_error("failed to read file at path: " + path.string() + " with error: " + bytes.error());
    return bytes;
}

// A changed file is written beside itself and renamed over, so a failure never leaves it
// half-written.
Result<void> write_all(const fs::path& path, const Bytes& bytes, bool append) {
    // Appending writes straight into the file, so the promise of whole-file replacement holds for
    // the other branch. The file is created if it does not exist yet.
    if (append) {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return make_error(with_os_error("failed to write file at path: " + path.string() + " with error: ", errno));
        return {};
    }
    // Replaced through a new file beside it that keeps the file's mode.
    AtomicWriteOptions options;
    // Both steps of the replacement, creating the new file and writing it, report with the same
    // words as a failed append, so the page sees one form of message.
    const std::string prefix = "failed to write file at path: " + path.string() + " with error: ";
    options.create_error_prefix = prefix;
    options.write_error_prefix = prefix;
    // The callers pass a path that scoped() has already resolved, so the rename replaces the file
    // a link points to and the link itself survives.
    return write_file_atomically(path.string(), bytes, options);
}

// Returns null when the system call fails and leaves the reason in errno for the caller to report.
Json stat_json(const fs::path& path, bool follow) {
    struct stat st {};
    int rc = follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0) return nullptr;
    // Whole milliseconds since the epoch, with the rest cut off: 5 s and 250,999,999 ns give 5250.
    // The seconds are widened before the multiplication so that it is done in 64 bits.
    auto ms = [](const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000; };
    // "isSymlink" can be true only without `follow`, as stat looks through links; for a link,
    // lstat gives false for both "isFile" and "isDirectory". "readonly" looks at the owner's write
    // bit alone, so 0444 is read-only and 0644 is not. "mode" includes the file type bits: a
    // regular file with 0644 gives 33188 (octal 100644).
    return Json{{"isFile", S_ISREG(st.st_mode)},
                {"isDirectory", S_ISDIR(st.st_mode)},
                {"isSymlink", S_ISLNK(st.st_mode)},
                {"size", static_cast<uint64_t>(st.st_size)},
                {"mtime", ms(st.st_mtim)},
                {"atime", ms(st.st_atim)},
                {"birthtime", nullptr},
                {"readonly", (st.st_mode & S_IWUSR) == 0},
                {"mode", st.st_mode}};
}

}  // namespace

// The commands share one pattern: scoped() turns the page's text into a permitted path, and the
// disk is touched only through that result. A new command must do the same, and must choose
// whether a final symlink is followed. Error texts from the commands themselves quote the path as
// the page wrote it.
Plugin fs_plugin() {
    Plugin plugin;
    plugin.name = "fs";
    plugin.add_commands = [](CommandTable& table) {
        table.add(sync_command(
            "plugin:fs|exists",
            [](ShellServices& s, const std::string& path) -> Result<bool> {
                Result<fs::path> p = scoped(s, path, false);
                if (!p) return std::move(p).take_error();
                std::error_code ec;
                // symlink_status looks at the link itself, so a link whose target is gone still
                // exists. If the status cannot be read, for example for lack of permission, the
                // answer is false and not an error.
                return fs::exists(fs::symlink_status(*p, ec));
            },
            state<ShellServices>(), arg<std::string>("path")));

        table.add(sync_command(
            "plugin:fs|read_file",
            [](ShellServices& s, const std::string& path) -> Result<RawBytes> {
                Result<fs::path> p = scoped(s, path);
                if (!p) return std::move(p).take_error();
                Result<Bytes> bytes = read_all(*p);
                if (!bytes) return std::move(bytes).take_error();
                return RawBytes{std::move(bytes).value()};
            },
            state<ShellServices>(), arg<std::string>("path")));

        table.add(sync_command(
            "plugin:fs|read_text_file",
            [](ShellServices& s, const std::string& path) -> Result<std::string> {
                Result<fs::path> p = scoped(s, path);
                if (!p) return std::move(p).take_error();
                Result<Bytes> bytes = read_all(*p);
                if (!bytes) return std::move(bytes).take_error();
                // The bytes become the string one for one; line endings and a leading byte order
                // mark are kept.
                return std::string(bytes->begin(), bytes->end());
            },
            state<ShellServices>(), arg<std::string>("path")));

        table.add(sync_command(
            "plugin:fs|write_file",
            [](ShellServices& s, const std::string& path, const std::string& data,
               const std::optional<bool>& append) -> Result<void> {
                Result<fs::path> p = scoped(s, path);
                if (!p) return std::move(p).take_error();
                // Decoding comes before the file is opened, so malformed base64 leaves the
                // existing content untouched.
                Result<Bytes> bytes = base64_decode(data);
                if (!bytes) return make_error("Failed to decode base64: " + bytes.error());
                // Without "append" the whole file is replaced.
                return write_all(*p, *bytes, append.value_or(false));
            },
            state<ShellServices>(), arg<std::string>("path"), arg<std::string>("data"), arg<std::optional<bool>>("append")));

        table.add(sync_command(
            "plugin:fs|write_text_file",
            [](ShellServices& s, const std::string& path, const std::string& data,
               const std::optional<bool>& append) -> Result<void> {
                Result<fs::path> p = scoped(s, path);
                if (!p) return std::move(p).take_error();
                // Text arrives as it is, without base64, and its bytes are written unchanged.
                return write_all(*p, Bytes(data.begin(), data.end()), append.value_or(false));
            },
            state<ShellServices>(), arg<std::string>("path"), arg<std::string>("data"), arg<std::optional<bool>>("append")));

        table.add(sync_command(
            "plugin:fs|read_dir",
            [](ShellServices& s, const std::string& path) -> Result<Json> {
                Result<fs::path> p = scoped(s, path);
                if (!p) return std::move(p).take_error();
                std::error_code ec;
                Json entries = Json::array();
                // The error code form of the iterator does not throw: a failure to open or to
                // advance sets `ec` and ends the loop. The listing covers one level, leaves out
                // "." and "..", and has no promised order.
                for (fs::directory_iterator it(*p, ec), end; !ec && it != end; it.increment(ec)) {
                    // Each entry has its own error code, so one that cannot be examined gets false
                    // values and the listing goes on. The first two queries follow links: a link
                    // to a directory is both "isDirectory" and "isSymlink", and a broken link is
                    // "isSymlink" alone.
                    std::error_code e2;
                    entries.push_back({{"name", it->path().filename().string()},
                                       {"isDirectory", it->is_directory(e2)},
                                       {"isFile", it->is_regular_file(e2)},
                                       {"isSymlink", it->is_symlink(e2)}});
                }
                // The loop also ends on an error, so this check is what tells a complete listing
                // from one that broke off; a partial list is dropped.
                if (ec) return make_error(with_os_error("failed to read directory at path: " + path + " with error: ", ec));
                return entries;
            },
            state<ShellServices>(), arg<std::string>("path")));

        table.add(sync_command(
            "plugin:fs|mkdir",
            [](ShellServices& s, const std::string& path, const std::optional<bool>& recursive) -> Result<void> {
                Result<fs::path> p = scoped(s, path);
                if (!p) return std::move(p).take_error();
                std::error_code ec;
                // With "recursive", missing parents are created and a directory that is already
                // there counts as success. Without it, create_directory answers false with no
                // error code for an existing directory, and that case gets its own message.
                if (recursive.value_or(false))
                    fs::create_directories(*p, ec);
                else if (!fs::create_directory(*p, ec) && !ec)
                    return make_error("failed to create directory at path: " + path + ": it exists");
                if (ec) return make_error(with_os_error("failed to create directory at path: " + path + " with error: ", ec));
                return {};
            },
            state<ShellServices>(), arg<std::string>("path"), arg<std::optional<bool>>("recursive")));

        table.add(sync_command(
            "plugin:fs|remove",
            [](ShellServices& s, const std::string& path, const std::optional<bool>& recursive) -> Result<void> {
                // A final symlink is not followed, so removing a link deletes the link and leaves
                // its target in place.
                Result<fs::path> p = scoped(s, path, false);
                if (!p) return std::move(p).take_error();
                std::error_code ec;
                // remove_all deletes a whole tree and treats a missing path as success. The plain
                // form reports a missing path, which fs::remove signals by false without an error
                // code, and fails on a directory that is not empty.
                if (recursive.value_or(false))
                    fs::remove_all(*p, ec);
                else if (!fs::remove(*p, ec) && !ec)
                    return make_error("failed to remove path: " + path + ": it does not exist");
                if (ec) return make_error(with_os_error("failed to remove path: " + path + " with error: ", ec));
                return {};
            },
            state<ShellServices>(), arg<std::string>("path"), arg<std::optional<bool>>("recursive")));

        table.add(sync_command(
            "plugin:fs|rename",
            [](ShellServices& s, const std::string& from, const std::string& to) -> Result<void> {
                // Neither end follows a final symlink: a link is moved as a link, and a link at
                // the new path is replaced, not its target. Both paths must pass before anything
                // on disk changes.
                Result<fs::path> a = scoped(s, from, false);
                if (!a) return std::move(a).take_error();
                Result<fs::path> b = scoped(s, to, false);
                if (!b) return std::move(b).take_error();
                std::error_code ec;
                // An existing file at the new path is replaced. A move to another file system
                // fails and is reported; there is no fallback to copying.
                fs::rename(*a, *b, ec);
                if (ec) return make_error(with_os_error("failed to rename old path: " + from + " to new path: " + to + " with error: ", ec));
                return {};
            },
            state<ShellServices>(), arg<std::string>("oldPath"), arg<std::string>("newPath")));

        table.add(sync_command(
            "plugin:fs|copy_file",
            [](ShellServices& s, const std::string& from, const std::string& to) -> Result<void> {
                // Here both ends do follow links, so the content is read through a link and
                // written into the file a destination link points to.
                Result<fs::path> a = scoped(s, from);
                if (!a) return std::move(a).take_error();
                Result<fs::path> b = scoped(s, to);
                if (!b) return std::move(b).take_error();
                std::error_code ec;
                // Without overwrite_existing, a destination that is already there would be an
                // error.
                fs::copy_file(*a, *b, fs::copy_options::overwrite_existing, ec);
                if (ec) return make_error(with_os_error("failed to copy file from path: " + from + ", to path: " + to + " with error: ", ec));
                return {};
            },
            state<ShellServices>(), arg<std::string>("fromPath"), arg<std::string>("toPath")));

        // One body registers both commands, and `follow` steers the path check and the system call
        // together so they cannot disagree. The handler captures it by value because it outlives
        // the loop.
        for (bool follow : {true, false}) {
            table.add(sync_command(
                follow ? "plugin:fs|stat" : "plugin:fs|lstat",
                [follow](ShellServices& s, const std::string& path) -> Result<Json> {
                    Result<fs::path> p = scoped(s, path, follow);
                    if (!p) return std::move(p).take_error();
                    Json st = stat_json(*p, follow);
                    // errno still holds the failure from inside stat_json, so no call that might
                    // change it belongs between the two lines.
                    if (st.is_null()) return make_error(with_os_error("failed to get metadata of path: " + path + " with error: ", errno));
                    return st;
                },
                state<ShellServices>(), arg<std::string>("path")));
        }

        table.add(sync_command(
            "plugin:fs|truncate",
            [](ShellServices& s, const std::string& path, const std::optional<uint64_t>& len) -> Result<void> {
                Result<fs::path> p = scoped(s, path);
                if (!p) return std::move(p).take_error();
                std::error_code ec;
                // No "len" empties the file. A length beyond the end extends it with zero bytes: a
                // 10-byte file set to 16 gains six.
                fs::resize_file(*p, len.value_or(0), ec);
                if (ec) return make_error(with_os_error("failed to truncate file at path: " + path + " with error: ", ec));
                return {};
            },
            state<ShellServices>(), arg<std::string>("path"), arg<std::optional<uint64_t>>("len")));
    };
    return plugin;
}

}  // namespace morvask::shell
