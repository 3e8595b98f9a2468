/*
 * Reads an update manifest into a release for one platform and orders version strings by semantic
 * versioning precedence. Both entry points report bad input as an error result. They share the
 * version parser: parse_update_manifest accepts a version only if compare_versions can read it, so
 * a release it returns can be compared later without a parse failure.
 */
#include "shell/update_manifest.h"

#include <charconv>
#include <vector>

namespace morvask::shell {

namespace {

// The identifiers in `pre` are views into the parsed text, so that text must outlive the SemVer.
struct SemVer {
    uint64_t major = 0, minor = 0, patch = 0;
    std::vector<std::string_view> pre;  // dot-separated identifiers; empty for a release
};

bool all_digits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Accepts digits without a leading zero: "0" and "10" pass, while "", "01" and "-1" do not. A
// value too large for 64 bits makes from_chars report an error and is refused too.
std::optional<uint64_t> number(std::string_view text) {
    if (!all_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Keeps empty parts, so "1..2" gives three and "" gives one; callers depend on this to notice
// missing numbers and identifiers.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return parts;
}

Result<SemVer> parse_version(std::string_view text) {
    // Copied before trimming, so errors quote the version as it was given.
    const std::string shown(text);
    if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.remove_prefix(1);
    // Build metadata goes first because it may contain a dash: "1.2.3+a-b" must end up as "1.2.3"
    // and not as a pre-release. Without a '+', find returns npos and the whole text stays.
    text = text.substr(0, text.find('+'));
    SemVer version;
    size_t dash = text.find('-');
    if (dash != std::string_view::npos) {
        // Only the first dash separates: "1.0.0-rc-1.2" has the identifiers "rc-1" and "2".
        version.pre = split(text.substr(dash + 1), '.');
        for (std::string_view id : version.pre)
            if (id.empty()) return make_error("not a semantic version: \"" + shown + "\"");
        text = text.substr(0, dash);
    }
    std::vector<std::string_view> core = split(text, '.');
    if (core.size() != 3) return make_error("not a semantic version: \"" + shown + "\"");
    std::optional<uint64_t> major = number(core[0]), minor = number(core[1]), patch = number(core[2]);
    if (!major || !minor || !patch) return make_error("not a semantic version: \"" + shown + "\"");
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

int compare_identifiers(std::string_view a, std::string_view b) {
    bool a_num = all_digits(a), b_num = all_digits(b);
    if (a_num && b_num) {
        // Compares digit strings by length first, then as text, so 9 sorts before 10 and no length
        // can overflow an integer.
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
        return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
    }
    if (a_num != b_num) return a_num ? -1 : 1;  // numeric identifiers sort first
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// An absent member and a JSON null are treated alike: an error when required, otherwise an empty
// string. Any other type that is not a string is an error even for an optional member.
Result<std::string> text_member(const Json& object, const char* key, bool required) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        if (required) return make_error(std::string("the update manifest has no \"") + key + "\"");
        return std::string();
    }
    if (!it->is_string()) return make_error(std::string("the update manifest's \"") + key + "\" is not text");
    return it->get<std::string>();
}

}  // namespace

// Gives -1, 0 or 1 as `a` is older than, equal to or newer than `b`. The numbers decide first, so
// 1.9.10 comes before 1.10.0 because 9 < 10.
Result<int> compare_versions(std::string_view a, std::string_view b) {
    Result<SemVer> left = parse_version(a);
    if (!left) return std::move(left).take_error();
    Result<SemVer> right = parse_version(b);
    if (!right) return std::move(right).take_error();
    for (auto [x, y] : {std::pair{left->major, right->major}, {left->minor, right->minor}, {left->patch, right->patch}})
        if (x != y) return x < y ? -1 : 1;
    // A pre-release sorts before its release.
    if (left->pre.empty() || right->pre.empty()) return left->pre.empty() == right->pre.empty() ? 0 : (left->pre.empty() ? 1 : -1);
    for (size_t i = 0; i < left->pre.size() && i < right->pre.size(); ++i)
        if (int c = compare_identifiers(left->pre[i], right->pre[i]); c != 0) return c;
    // All shared identifiers are equal here, so the longer list is the newer: 1.0.0-alpha comes
    // before 1.0.0-alpha.1.
    if (left->pre.size() == right->pre.size()) return 0;
    return left->pre.size() < right->pre.size() ? -1 : 1;
}

Result<UpdateRelease> parse_update_manifest(const Json& manifest, std::string_view platform) {
    if (!manifest.is_object()) return make_error("the update manifest is not a JSON object");
    UpdateRelease release;
    Result<std::string> version = text_member(manifest, "version", true);
    if (!version) return std::move(version).take_error();
    // Comparing the version with itself serves only to validate it; the result is always 0 when it
    // parses.
    if (Result<int> valid = compare_versions(*version, *version); !valid) return std::move(valid).take_error();
    release.version = *version;
    Result<std::string> notes = text_member(manifest, "notes", false);
    if (!notes) return std::move(notes).take_error();
    release.notes = *notes;
    Result<std::string> date = text_member(manifest, "pub_date", false);
    if (!date) return std::move(date).take_error();
    release.pub_date = *date;

    auto platforms = manifest.find("platforms");
    if (platforms == manifest.end() || !platforms->is_object())
        return make_error("the update manifest has no \"platforms\"");
    // The key must match `platform` exactly, and an entry that is not an object counts as no
    // build.
    auto entry = platforms->find(std::string(platform));
    if (entry == platforms->end() || !entry->is_object())
        return make_error("the update manifest offers no \"" + std::string(platform) + "\" build");
    // Unlike the notes and the date, both of these are required, so a release is never returned
    // with either member absent.
    Result<std::string> url = text_member(*entry, "url", true);
    if (!url) return std::move(url).take_error();
    Result<std::string> signature = text_member(*entry, "signature", true);
    if (!signature) return std::move(signature).take_error();
    release.url = *url;
    release.signature = *signature;
    return release;
}

}  // namespace morvask::shell
