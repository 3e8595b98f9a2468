/*
 * Carries out file commands on paths taken as raw bytes, and turns the names it lists into valid
 * UTF-8 only for the answer. Both recursive searches run on TreeWalk, which enforces the depth,
 * the entry limit and the guard against link cycles, while their callbacks pick entries by
 * extension; the hits are then sorted by lower-cased text. Writing decodes first, then finds the
 * real target behind a link, checks permission and replaces the file in one step. Some checks
 * follow links and others look at the link itself, and the commands depend on which one they use.
 */
#include "commands/file_commands.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <utility>

#include "base/base64.h"
#include "base/file_io.h"
#include "base/os_error.h"
#include "base/unicode.h"

// POSIX leaves this declaration to the program; it hands our environment on to the file manager.
extern char** environ;

namespace morvask::commands {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSuffixTooMany = "Could not find available filename - too many versions exist";

bool is_ascii(std::string_view text) {
    // Without the cast, a byte of 0x80 or more would be negative where char is signed, and would
    // pass as ASCII.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Names on disk are bytes; answers are UTF-8 text with invalid sequences as U+FFFD.
std::string to_utf8_text(const std::string& raw) {
    if (is_ascii(raw)) return raw;
    return utf8_replacing_invalid(raw);
}

// Follows links, so a link that leads nowhere counts as missing here.
bool stat_path(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st) == 0; }

// Something is at `path`, even a link that leads nowhere.
bool entry_exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool is_folder(const std::string& path) {
    struct stat st;
    return stat_path(path, st) && S_ISDIR(st.st_mode);
}

// Lower-cases each key once, then sorts stably by the lower-cased bytes (the order of
// name_lowercase_less).
template <class T>
void sort_by_lowercased(std::vector<T>& items, auto key) {
    std::vector<std::pair<std::string, T>> keyed;
    keyed.reserve(items.size());
    // The key is a finished string before the item is moved: std::move by itself only casts, and
    // the move happens inside emplace_back.
    for (T& item : items) keyed.emplace_back(unicode_lowercase(key(item)), std::move(item));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < items.size(); ++i) items[i] = std::move(keyed[i].second);
}

// Walks a folder tree depth-first, following links to folders. A folder that is already
// on the current branch (a link back to an ancestor) is not entered again, so every walk
// ends.
class TreeWalk {
public:
    using Visit = std::function<void(const fs::path& path, const std::string& name, bool is_regular_file)>;

    // One walk per object: the entry count and the cut-short mark are not reset between runs.
    TreeWalk(uint64_t depth_limit, uint64_t max_entries, Visit visit)
        : limit_(depth_limit), entries_left_(max_entries), visit_(std::move(visit)) {}

    // Walks `root`; the error is the cause when `root` itself cannot be listed.
    Result<void> run(const fs::path& root) { return walk(root, 0); }
    // Whether the walk stopped at the entry limit.
    bool cut_short() const { return cut_short_; }

private:
    using FolderId = std::pair<dev_t, ino_t>;

    Result<void> walk(const fs::path& folder, uint64_t depth) {
        // The root has depth 0, so a limit of 3 still lists root/a/b/c but does not enter
        // root/a/b/c/d. Once the entry limit is hit, this also stops any further descent.
        if (depth > limit_ || cut_short_) return {};
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0) return make_error(os_error_text(errno));
        // Device and inode name the folder itself, whatever path or link led to it, so a cycle is
        // found even though its path grows with each turn.
        FolderId id{st.st_dev, st.st_ino};
        if (!branch_.insert(id).second) return {};
        Result<void> listed = list(folder, depth);
        // Taken off again once the folder is done, so only ancestors block entry. A folder reached
        // by two separate branches is therefore listed under both paths.
        branch_.erase(id);
        return listed;
    }

    Result<void> list(const fs::path& folder, uint64_t depth) {
        std::error_code ec;
        fs::directory_iterator it(folder, ec);
        // Only a failure to open the folder is reported. A read error later on ends the listing
        // early, and the entries already visited stand.
        if (ec) return make_error(os_error_text(ec.value()));
        for (fs::directory_iterator end; it != end; it.increment(ec)) {
            if (ec || cut_short_) break;
            // Tested before counting, so a tree with exactly the allowed number of entries is not
            // cut short: with a limit of 2, it is the third entry that sets the mark.
            if (entries_left_ == 0) {
                cut_short_ = true;
                break;
            }
            // Folders count too, even those that the depth limit then keeps closed.
            --entries_left_;
            const fs::directory_entry& entry = *it;
            std::error_code type_ec;
            fs::file_status status = entry.status(type_ec);  // follows links
            if (fs::is_directory(status)) {
                (void)walk(entry.path(), depth + 1);  // a sub-folder that cannot be listed is skipped
                continue;
            }
            // Anything that is not a folder arrives here, including devices and links that lead
            // nowhere; the flag lets the callback tell them from regular files.
            visit_(entry.path(), entry.path().filename().string(), fs::is_regular_file(status));
        }
        return {};
    }

    uint64_t limit_;
    // Shared by all folders of the walk, so it bounds the whole tree and not each folder.
    uint64_t entries_left_;
    bool cut_short_ = false;
    Visit visit_;
    // Folders from the root down to the one being listed.
    std::set<FolderId> branch_;
};

// Writing to a link replaces the file it leads to, not the link.
fs::path write_target(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
    // Follows a whole chain of links, but fails when the final file does not exist.
    fs::path resolved = fs::canonical(path, ec);
    if (!ec) return resolved;
    fs::path link = fs::read_symlink(path, ec);  // a link to a file not yet created
    if (ec) return path;
    // A relative link counts from the folder that holds it, not from the working folder: /a/link
    // holding "b.txt" leads to /a/b.txt.
    return link.is_absolute() ? link : path.parent_path() / link;
}

Result<void> replace_file(const fs::path& path, ByteView bytes) {
    const fs::path target = write_target(path);
    struct stat existing;
    // Permission has to be asked for explicitly, because replacing a file by renaming another over
    // it depends on the folder's permissions and not on the file's own. A target that does not
    // exist yet skips the test.
    bool exists = ::stat(target.c_str(), &existing) == 0;
    // A file the user made read-only stays protected, as a write in place would.
    if (exists && S_ISREG(existing.st_mode) && ::access(target.c_str(), W_OK) != 0)
        return make_error(os_error_text(errno));
    return write_file_atomically(target, bytes);  // keeps the file's mode
}

// The parts of a path between which a suffix can be put: "/a/b.tar.gz" gives parent "/a", stem
// "b.tar" and extension "gz".
struct SplitName {
    std::string parent;  // empty when the path has no folder part
    std::string stem;
    std::optional<std::string> extension;
};

std::optional<SplitName> split_base_path(const std::string& base_path) {
    std::string path = base_path;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The path "/" ends up here with an empty name. None of these names has a stem to add a suffix
    // to.
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    SplitName split;
    // A file directly under the root keeps "/" as its parent; an empty parent would turn it into a
    // relative path.
    if (slash != std::string::npos) split.parent = slash == 0 ? "/" : path.substr(0, slash);
    split.extension = file_name_extension(name);
    // The extra 1 is the dot. "a." has an empty extension, which is not the same as none, so the
    // stem is "a" and the dot comes back when the name is rebuilt.
    split.stem = split.extension ? name.substr(0, name.size() - split.extension->size() - 1) : name;
    return split;
}

std::string join_path(const std::string& parent, const std::string& name) {
    if (parent.empty()) return name;
    // Keeps a file under the root from becoming "//name".
    if (parent.back() == '/') return parent + name;
    return parent + "/" + name;
}

}  // namespace

void sort_lowercased(std::vector<std::string>& texts) {
    sort_by_lowercased(texts, [](const std::string& s) -> const std::string& { return s; });
}

std::optional<std::string> file_name_extension(std::string_view name) {
    // The last dot of ".." is not its first character, so the test below would let it through with
    // an empty extension.
    if (name == "..") return std::nullopt;
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return std::string(name.substr(dot + 1));
}

Result<void> delete_file(const std::string& path) {
    // A path that is already gone counts as deleted. The check and unlink both act on a link
    // itself, so a dangling link is removed and the file behind a working one stays.
    if (!entry_exists(path)) return {};
    if (::unlink(path.c_str()) != 0) return make_error(os_error_text(errno));
    return {};
}

// Follows links: a dangling link answers false here, although delete_file would remove it and
// find_available_filename treats its name as taken.
bool file_exists(const std::string& path) {
    struct stat st;
    return stat_path(path, st);
}

Result<Bytes> read_file_bytes(const std::string& path) {
    Result<Bytes> bytes = read_whole_file(path);
    if (!bytes) return make_error("Failed to read file: " + bytes.error());
    return bytes;
}

Result<Base64File> read_file_base64(const std::string& path) {
    Result<Bytes> bytes = read_file_bytes(path);
    if (!bytes) return std::move(bytes).take_error();
    return Base64File{base64_encode(*bytes)};
}

Result<void> write_file_base64(const std::string& path, const std::string& data) {
    Result<Bytes> bytes = base64_decode(data);
    if (!bytes) return make_error("Failed to decode base64: " + bytes.error());
    Result<void> written = replace_file(path, *bytes);
    if (!written) return make_error("Failed to write file: " + written.error());
    return {};
}

std::vector<std::string> find_files_recursive(const std::string& directory, const std::string& extension,
                                              std::optional<uint32_t> max_depth, const WalkLimits& limits) {
    std::vector<std::string> found;
    // A missing folder or a path to a file gives an empty list, not an error.
    if (!is_folder(directory)) return found;
    // To be given without a dot: the extension taken from a name never contains one, so ".png"
    // would match nothing.
    const std::string wanted = unicode_lowercase(extension);
    // The caller's depth can lower the limit but not raise it: none gives 3, and 100 is cut to the
    // default 32.
    const uint64_t depth = std::min<uint64_t>(max_depth.value_or(kDefaultFindDepth), limits.max_depth);
    TreeWalk walk(depth, limits.max_entries, [&](const fs::path& path, const std::string& name, bool regular) {
        if (!regular) return;
        auto ext = file_name_extension(name);
        if (ext && unicode_lowercase(*ext) == wanted) found.push_back(to_utf8_text(path.string()));
    });
    (void)walk.run(directory);
    sort_lowercased(found);
    return found;
}

Result<std::vector<std::string>> list_directory_files(const std::string& directory,
                                                      const std::string& extension_prefix) {
    std::vector<std::string> names;
    if (!is_folder(directory)) return names;
    // Matches the start of the extension, so "jp" finds both "a.JPG" and "b.jpeg".
    const std::string prefix = unicode_lowercase(extension_prefix);
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    if (ec) return make_error(with_os_error("Failed to read directory: ", ec));
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        std::error_code type_ec;
        // Follows links, so a link to a regular file is listed like the file itself.
        if (!fs::is_regular_file(it->status(type_ec))) continue;
        std::string name = it->path().filename().string();
        auto ext = file_name_extension(name);
        if (ext && unicode_lowercase(*ext).starts_with(prefix)) names.push_back(to_utf8_text(name));
    }
    sort_lowercased(names);
    return names;
}

Result<std::vector<FileEntry>> scan_directory_for_files(const std::string& directory, const std::string& extension,
                                                       const WalkLimits& limits) {
    struct stat st;
    if (!stat_path(directory, st)) return make_error("Directory does not exist: " + directory);
    if (!S_ISDIR(st.st_mode)) return make_error("Path is not a directory: " + directory);
    std::string wanted = unicode_lowercase(extension);
    // Leading dots are dropped, so ".PNG", already lower-cased to ".png", ends as "png" and
    // compares equal to a name's extension.
    wanted.erase(0, wanted.find_first_not_of('.'));  // all dots: erases everything

    std::vector<FileEntry> found;
    // The file-kind flag is ignored, so sockets or dangling links with a matching name are listed
    // too, unlike in find_files_recursive.
    TreeWalk walk(limits.max_depth, limits.max_entries, [&](const fs::path& path, const std::string& name, bool) {
        auto ext = file_name_extension(name);
        if (ext && unicode_lowercase(*ext) == wanted) found.push_back({to_utf8_text(name), to_utf8_text(path.string())});
    });
    Result<void> walked = walk.run(directory);
    if (!walked) return make_error("Failed to read directory: " + walked.error());
    if (walk.cut_short())
        return make_error("Failed to read directory: the scan stopped after " + std::to_string(limits.max_entries) +
                          " entries; choose a smaller folder");
    sort_by_lowercased(found, [](const FileEntry& e) -> const std::string& { return e.name; });
    return found;
}

Result<std::string> find_available_filename(const std::string& base_path) {
    // A free path is returned exactly as given. Nothing is created, so the answer holds only until
    // something else takes the name.
    if (!entry_exists(base_path)) return base_path;
    std::optional<SplitName> split = split_base_path(base_path);
    if (!split) return make_error("Invalid filename");
    // Tried in this order: _v1 to _v9, then _a to _z, 35 names in all. If "/a/b.png" is taken, the
    // first candidate is "/a/b_v1.png".
    std::vector<std::string> suffixes;
    for (char digit = '1'; digit <= '9'; ++digit) suffixes.push_back(std::string("_v") + digit);
    for (char letter = 'a'; letter <= 'z'; ++letter) suffixes.push_back(std::string("_") + letter);
    for (const std::string& suffix : suffixes) {
        std::string name = split->stem + suffix;
        if (split->extension) name += "." + *split->extension;
        std::string candidate = join_path(split->parent, name);
        if (!entry_exists(candidate)) return candidate;
    }
    return make_error(std::string(kSuffixTooMany));
}

std::vector<std::string> file_manager_arguments(const std::string& path, std::string_view program) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec) absolute = path;
    // An absolute path also keeps a name that starts with "-" from reading as an option.
    fs::path folder = is_folder(path) ? absolute : absolute.parent_path();
    return {std::string(program), folder.string()};
}

Result<void> open_in_file_manager(const std::string& path, std::string_view program) {
    if (!file_exists(path)) return make_error("Path does not exist: " + path);
    std::vector<std::string> args = file_manager_arguments(path, program);
    // These pointers borrow the strings in args, which must stay alive and unchanged until the
    // spawn call returns.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    // The spawn call finds the end of the arguments by this null.
    argv.push_back(nullptr);

    // The desktop handler's own output must not mix with ours (standard output carries
    // the serving line in loopback mode).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Looks the program up in PATH, and returns the error number instead of setting errno.
    int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return make_error("Failed to open file manager: " + os_error_text(rc));
    // Reap the handler whenever it ends, without holding up the answer.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait before the child has ended, so only that error is
        // retried.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    // Success means the program was started; how it ends is not reported.
    return {};
}

}  // namespace morvask::commands
