// orva3-tool msg NUMBER: the text of a numbered message in the current language.
#include "base/apppaths.h"
#include "base/language.h"
#include "base/msgtable.h"
#include "base/options.h"
#include "base/settings.h"
#include "toolcommand.h"

namespace orva3::tool {
namespace {
int msgCommand(const QStringList &args, ToolIo &io)
{
    bool ok = false;
    const int number = args.value(0).toInt(&ok);
    // Exactly one whole number, not negative, is accepted; "msg 3 4" or "msg x" ends with exit 2.
    if (args.size() != 1 || !ok || number < 0) {
        io.err << "usage: orva3-tool msg NUMBER\n";
        return 2;
    }
    const QString langFile = readOption(Settings::instance(), &Options::langFile);
    Language::current().open(paths::configFolder(), langFile);
    const QString text = Msg(number);
    // Only an empty text past the message count is an error; an empty text within the count prints
    // an empty line and exits 0.
    if (text.isEmpty() && number >= kMsgCount) {
        io.err << "orva3-tool: no message " << number << '\n';
        return 1;
    }
    io.out << text << '\n';
    return 0;
}

const ToolCommand kMsg("msg", "msg NUMBER", msgCommand);
} // namespace
} // namespace orva3::tool
