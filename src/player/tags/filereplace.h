#pragma once
// Safe rewriting of a tagged file: the new contents are written to a temporary file in the
// same folder, flushed, and renamed over the original. Any failure removes the temporary file
// and leaves the original untouched, so a full disk or a crash never leaves half a file.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orva3::tags {

// One piece of the new file: literal bytes, or a byte range [from, to) of the original file.
struct FilePiece {
    std::string bytes;
    int64_t from = 0;
    int64_t to = 0;

    static FilePiece literal(std::string b) { return FilePiece{std::move(b), 0, 0}; }
    static FilePiece original(int64_t from, int64_t to) { return FilePiece{{}, from, to}; }
};

// True when the file exists as a regular file we may replace. Mirrors clearing a read-only
// attribute: the replacement is always owner-writable.
bool canRewrite(const std::string &path);

// Writes the pieces in order as the new contents of path. The rewritten file keeps the
// original's permission bits (plus owner write).
bool replaceFile(const std::string &path, const std::vector<FilePiece> &pieces);

// Copies path to a temporary file beside it (same extension: libraries that know a format by
// its name still know the copy), lets `edit` change the copy, and renames it over the original.
// False (the original untouched, the copy gone) when any step or `edit` fails.
bool replaceFileByEditing(const std::string &path, const std::function<bool(const std::string &copy)> &edit);

// Why the last replaceFile or replaceFileByEditing on this thread failed, as a short text: a full
// disk (or a file size limit, or a quota) says so; "" when the last one succeeded or no system
// call failed (an editor's own refusal).
std::string lastReplaceError();

} // namespace orva3::tags
