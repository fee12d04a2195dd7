// launchermime player|playlist|skin TEMPLATE OUTPUT: copies the template with "@MIME_TYPES@"
// replaced by the launcher's MIME types from the format table.
#include "formats/formattable.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// Reads the whole file as raw bytes into text; returns false only when the file cannot be opened,
// and then leaves text unchanged.
bool readFile(const char *path, std::string &text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    using orva3::Launcher;
    // Exit code 2 marks a usage error (wrong argument count or unknown launcher); 1 marks a file
    // problem.
    if (argc != 4) {
        std::fprintf(stderr, "usage: launchermime player|playlist|skin TEMPLATE OUTPUT\n");
        return 2;
    }
    const std::string_view which = argv[1];
    Launcher launcher;
    // The launcher name must match exactly, case included.
    if (which == "player")
        launcher = Launcher::Player;
    else if (which == "playlist")
        launcher = Launcher::Playlist;
    else if (which == "skin")
        launcher = Launcher::Skin;
    else {
        std::fprintf(stderr, "launchermime: unknown launcher %s\n", argv[1]);
        return 2;
    }
    std::string text;
    if (!readFile(argv[2], text)) {
        std::fprintf(stderr, "launchermime: cannot read %s\n", argv[2]);
        return 1;
    }
    const std::string placeholder = "@MIME_TYPES@";
    // Only the first occurrence of the placeholder is replaced; any later ones are copied through
    // unchanged.
    const size_t at = text.find(placeholder);
    if (at == std::string::npos) {
        std::fprintf(stderr, "launchermime: %s has no %s\n", argv[2], placeholder.c_str());
        return 1;
    }
    text.replace(at, placeholder.size(), orva3::LauncherMimeTypes(launcher));
    std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // Checking the stream after close() also catches a failure while buffered data is flushed, not
    // just a failed open.
    if (!out) {
        std::fprintf(stderr, "launchermime: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
