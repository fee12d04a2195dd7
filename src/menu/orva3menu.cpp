// orva3-menu: what the file managers' menu entries run.
//   orva3-menu <play|playlist|convert|tags|datacd|audiocd> FILE…
//       starts the player once per file the entry fits, in the order given;
//   orva3-menu --query FILE…
//       prints the commands the menu shows for these files, one per line.
// Only the first argument is a command: every later one is a file, whatever it looks like. A
// relative path is taken from the current folder (the player runs elsewhere).
#include "menu/orva3_menu.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int usage()
{
    std::fputs("usage: orva3-menu <play|playlist|convert|tags|datacd|audiocd> FILE...\n"
               "       orva3-menu --query FILE...\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    const bool query = std::strcmp(argv[1], "--query") == 0;
    const int offset = query ? ORVA3_MENU_TOP : orva3_menu_offset_of(argv[1]);
    if (offset < 0)
        return usage();

    std::vector<std::string> files;
    std::string here;
    for (int i = 2; i < argc; ++i) {
        if (argv[i][0] != '/' && here.empty()) {
            std::vector<char> cwd(4096);
            while (!::getcwd(cwd.data(), cwd.size()) && errno == ERANGE)
                cwd.resize(cwd.size() * 2);
            if (::getcwd(cwd.data(), cwd.size()))
                here = cwd.data();
        }
        files.push_back(argv[i][0] == '/' || here.empty() ? std::string(argv[i]) : here + '/' + argv[i]);
    }
    std::vector<const char *> paths;
    for (const std::string &f : files)
        paths.push_back(f.c_str());

    orva3_menu *menu = orva3_menu_create();
    if (orva3_menu_initialize(menu, paths.data(), int(paths.size())) != 0) {
        orva3_menu_destroy(menu);
        return usage();
    }
    int rc = 0;
    if (query) {
        std::vector<orva3_menu_entry> entries(ORVA3_MENU_ENTRY_COUNT);
        const int n = orva3_menu_query(menu, entries.data(), int(entries.size()));
        for (int i = 0; i < n; ++i)
            if (entries[size_t(i)].offset != ORVA3_MENU_TOP)
                std::printf("%s\n", entries[size_t(i)].verb);
        rc = std::fflush(stdout) == 0 ? 0 : 1;
    } else {
        rc = orva3_menu_invoke(menu, offset) < 0 ? 1 : 0;
    }
    orva3_menu_destroy(menu);
    return rc;
}
