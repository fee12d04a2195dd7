#include "usagecounters.h"

namespace orva3::shell {

const QString UsageCounters::kKey = QStringLiteral("SoftWare\\Quorvane\\O.R.V.A. 3 PRO\\");

UsageCounters::UsageCounters(platform::RegistryStore store) : m_store(std::move(store))
{}

qint64 UsageCounters::read(const QString &name) const
{
    bool ok = false;
    const qint64 v = m_store.read(kKey, name).value_or(QString()).toLongLong(&ok);
    // Each counter is an unsigned 32-bit number: anything else is damage and counts 0.
    return ok && v >= 0 && v <= 0xffffffffLL ? v : 0;
}

void UsageCounters::load(const QString &programPath, const QString &executable)
{
    // PATH names the settings and list files; EXE is what starters run (in an installed setup
    // the executable lives elsewhere than the base folder).
    m_store.write(kKey, QStringLiteral("PATH"), programPath);
    if (!executable.isEmpty())
        m_store.write(kKey, QStringLiteral("EXE"), executable);
    video = read(QStringLiteral("video"));
    audio = read(QStringLiteral("audio"));
    files = read(QStringLiteral("files"));
}

void UsageCounters::save() const
{
    m_store.transaction(
        [this](platform::RegistryKey &key) {
            key.write(QStringLiteral("video"), QString::number(video));
            key.write(QStringLiteral("audio"), QString::number(audio));
            key.write(QStringLiteral("files"), QString::number(files));
            return true;
        },
        kKey);
}

} // namespace orva3::shell
