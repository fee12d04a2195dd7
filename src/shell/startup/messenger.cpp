#include "messenger.h"

#include "base/apppaths.h"
#include "base/language.h"
#include "base/options.h"
#include "base/settings.h"
#include "platform/instancechannel.h"
#include "platform/registrystore.h"
#include "shell/startup/commandline.h"
#include "shell/startup/handover.h"

#include <QDir>
#include <QFile>

namespace orva3::shell {

void InitialiseModules()
{
    Settings &settings = Settings::instance();
    if (!settings.exists()) {
        QFile templ(QStringLiteral(":/orva3/settings/orva3.ini.template"));
        if (templ.open(QIODevice::ReadOnly))
            settings.createIfMissing(templ.readAll()); // the template's bytes, unchanged
    }
    // The per-user base gets the "Config" folder an installation ships with: the user preset,
    // the preset library and association backups are written only where it exists.
    if (paths::runWriteTest())
        QDir().mkpath(paths::configFolder());
    Language::current().open(paths::configFolder(), readOption(settings, &Options::langFile));
}

QStringList ProgramArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

bool HandOverToRunningPlayer(int argc, char **argv)
{
    if (!platform::probeInstance(kApplicationTitle))
        return false;
    const QStringList commandLines =
        CommandLinesForArguments(ProgramArguments(argc, argv), QDir::currentPath());
    InitialiseModules();
    const platform::RegistryStore store = platform::RegistryStore::currentUser();
    for (const QString &line : commandLines)
        PassCommandLine(line, store);
    return true;
}

} // namespace orva3::shell
