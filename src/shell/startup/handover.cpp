#include "handover.h"

#include "platform/instancechannel.h"
#include "platform/registrystore.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>

namespace orva3::shell {

namespace {
struct QueuedLine {
    int number;
    QString name; // as the store lists it: "7", but a hand-edited store may say "07" or " 7"
};

// The queued lines in number order (names that are no number are not lines).
QList<QueuedLine> queuedLines(const platform::RegistryKey &key)
{
    QList<QueuedLine> lines;
    for (const QString &name : key.valueNames()) {
        bool ok = false;
        const int n = name.toInt(&ok);
        if (ok && n >= 0)
            lines.append({n, name});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const QueuedLine &a, const QueuedLine &b) { return a.number < b.number; });
    return lines;
}

// The number after the highest queued one. When the highest is the largest int, the readable
// lines are numbered again from 0 in their order first.
int nextNumber(platform::RegistryKey &key)
{
    QList<QueuedLine> queued = queuedLines(key);
    if (queued.isEmpty())
        return 0;
    if (queued.last().number < std::numeric_limits<int>::max())
        return queued.last().number + 1;
    QStringList texts;
    for (const QueuedLine &line : queued) {
        if (const std::optional<QString> text = key.read(line.name))
            texts << *text;
        key.remove(line.name);
    }
    for (int i = 0; i < texts.size(); ++i)
        key.write(QString::number(i), texts[i]);
    return int(texts.size());
}
} // namespace

int PassCommandLine(const QString &text, const platform::RegistryStore &store, const QString &title)
{
    int number = -1;
    const bool stored = store.transaction(
        [&](platform::RegistryKey &key) {
            number = nextNumber(key);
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
                // The lowest-numbered line that reads; one that does not (a name the store
                // cannot give back) is dropped so that it never holds up the lines after it.
                bool changed = false;
                for (const QueuedLine &queued : queuedLines(key)) {
                    line = key.read(queued.name);
                    changed = key.remove(queued.name) || changed;
                    if (line)
                        break;
                }
                return changed;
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
