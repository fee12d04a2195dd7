// A language file is a text anyone can write and share. Any bytes as Config/<name>.lng: opening
// it, the messages, the list entries and the language list (with its hexadecimal icon) must hold.
#include "base/language.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace orva3;

namespace {

const QString &scratch()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        QDir().mkpath(dir.path() + QStringLiteral("/Config"));
        return dir.path();
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = scratch() + QStringLiteral("/Config/Fuzz.lng");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char *>(data), qsizetype(size));
    }
    Language &lang = Language::current();
    lang.openFile(path);
    for (int n : {0, 1, 2, 100, 1284, -1})
        (void)Msg(n, QStringLiteral("default"));
    (void)translateItems(QStringLiteral("Form"), QStringLiteral("List"),
                         {QStringLiteral("one"), QStringLiteral("two")});
    // The list reads every shipped language too (slow): on the first input, which is the one a
    // crash file replays, and on every 64th after it.
    static unsigned runs = 0;
    if (runs++ % 64 != 0) {
        lang.close();
        return 0;
    }
    // The shipped languages are listed beside it.
    bool listed = false;
    for (const LanguageInfo &info : listLanguages(scratch() + QStringLiteral("/Config")))
        listed = listed || info.fileName == QStringLiteral("Fuzz.lng");
    if (!listed)
        std::abort();
    lang.close();
    return 0;
}
