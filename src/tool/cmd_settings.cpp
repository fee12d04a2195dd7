// orva3-tool settings get SECTION KEY | settings set SECTION KEY VALUE
#include "base/settings.h"
#include "toolcommand.h"

namespace orva3::tool {
namespace {
// A get whose key is absent reports the section, key and settings file on io.err and exits 1. A
// set prints nothing and exits 0 on success. Any other verb or argument count exits 2 with the
// usage line.
int settingsCommand(const QStringList &args, ToolIo &io)
{
    Settings &settings = Settings::instance();
    const QString verb = args.value(0);
    if (verb == QLatin1String("get") && args.size() == 3) {
        // Presence is tested on the loaded content rather than by reading the string, so a key
        // stored with an empty value still counts as present and prints an empty line.
        const std::optional<QString> value = settings.load().value(args[1], args[2]);
        if (!value) {
            io.err << "orva3-tool: no key " << args[2] << " in section " << args[1] << " of "
                   << settings.path() << '\n';
            return 1;
        }
        io.out << settings.readString(args[1], args[2]) << '\n';
        return 0;
    }
    if (verb == QLatin1String("set") && args.size() == 4) {
        if (!settings.writeString(args[1], args[2], args[3])) { // the reason is logged
            io.err << "orva3-tool: cannot write " << settings.path() << '\n';
            return 1;
        }
        return 0;
    }
    io.err << "usage: orva3-tool settings get SECTION KEY | settings set SECTION KEY VALUE\n";
    return 2;
}

const ToolCommand kSettings("settings", "settings get SECTION KEY | settings set SECTION KEY VALUE",
                            settingsCommand);
} // namespace
} // namespace orva3::tool
