#include "handover.h"

#include "platform/instancechannel.h"
#include "platform/registrystore.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace orva3::shell {

namespace {
// The numbers of the queued lines, ascending (names that are no number are not lines).
QList<int> queuedNumbers(const platform::RegistryKey &key)
{
    QList<int> numbers;
    for (const QString &name : key.valueNames()) {
        bool ok = false;
        const int n = name.toInt(&ok);
        if (ok && n >= 0)
            numbers << n;
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}
} // namespace

int PassCommandLine(const QString &text, const platform::RegistryStore &store, const QString &title)
{
    int number = -1;
    const bool stored = store.transaction(
        [&](platform::RegistryKey &key) {
            const QList<int> queued = queuedNumbers(key);
            number = queued.isEmpty() ? 0 : queued.last() + 1;
            key.write(QString::number(number), text);
            return true;
        },
        kHandOverKey);
    if (!stored)
        return -1;
    platform::postToInstance(title, kMsgHandOver, number);
    return number;
}

int DrainCommandQueue(const platform::RegistryStore &store,
                      const std::function<void(const QString &)> &execute, const std::function<bool()> &busy)
{
    int executed = 0;
    while (!(busy && busy())) {
        std::optional<QString> line;
        store.transaction(
            [&](platform::RegistryKey &key) {
                const QList<int> queued = queuedNumbers(key);
                if (queued.isEmpty())
                    return false;
                const QString name = QString::number(queued.first());
                line = key.read(name);
                key.remove(name);
                return true;
            },
            kHandOverKey);
        if (!line)
            break;
        // The store is not locked while the line runs: a command may show a dialog, and
        // writers meanwhile queue behind the lines still waiting.
        execute(*line);
        ++executed;
    }
    return executed;
}

CommandQueueDrain::CommandQueueDrain(const platform::RegistryStore &store,
                                     std::function<void(const QString &)> execute, std::function<bool()> busy)
    : m_store(store), m_execute(std::move(execute)), m_busy(std::move(busy))
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(50);
    QObject::connect(&m_retry, &QTimer::timeout, [this] { drain(); });
}

void CommandQueueDrain::drain()
{
    if (m_running)
        return; // the drain below us on the stack takes the new lines in turn
    m_running = true;
    DrainCommandQueue(m_store, m_execute, m_busy);
    m_running = false;
    if (m_busy && m_busy())
        m_retry.start();
}

} // namespace orva3::shell
