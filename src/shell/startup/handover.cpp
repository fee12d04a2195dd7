#include "handover.h"

#include "platform/instancechannel.h"
#include "platform/registrystore.h"

#include <QStringList>

namespace orva3::shell {

int PassCommandLine(const QString &text, const platform::RegistryStore &store, const QString &title)
{
    int number = -1;
    const bool stored = store.transaction(
        [&](platform::RegistryKey &key) {
            int n = 0;
            while (key.read(QString::number(n)))
                ++n;
            key.write(QString::number(n), text);
            number = n;
            return true;
        },
        kHandOverKey);
    if (!stored)
        return -1;
    platform::postToInstance(title, kMsgHandOver, number);
    return number;
}

int DrainCommandQueue(const platform::RegistryStore &store,
                      const std::function<void(const QString &)> &execute)
{
    int executed = 0;
    for (int n = 0;; ++n) {
        const QString name = QString::number(n);
        const std::optional<QString> line = store.read(kHandOverKey, name);
        if (!line)
            break;
        // The store is not locked while the line runs: a command may show a dialog, and
        // writers meanwhile simply take higher numbers.
        execute(*line);
        store.remove(kHandOverKey, name);
        ++executed;
    }
    return executed;
}

QString JoinArguments(const QStringList &arguments)
{
    return arguments.join(QLatin1Char(' '));
}

} // namespace orva3::shell
