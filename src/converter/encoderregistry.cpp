/*
 * Holds the process's codec records: the built-ins, made once on first use, followed by the
 * appended plugin records in the order they were added. Every read goes through entries. It makes
 * the built-ins if needed and returns a copy of both lists taken under the mutex, so callers can
 * iterate without holding the lock.
 */
#include "encoderregistry.h"

namespace orva3::converter {

EncoderRegistry &EncoderRegistry::instance()
{
    static EncoderRegistry registry;
    return registry;
}

EncoderRegistry::EncoderRegistry(builtins::Options options) : m_options(std::move(options))
{}

void EncoderRegistry::loadBuiltIns() const
{
    // Callers that arrive during the first load wait for it to finish. create runs outside the
    // mutex, so loading the libraries does not hold up append or remove.
    std::call_once(m_builtInsOnce, [this] {
        QList<EncPluginPtr> made = builtins::create(m_options);
        std::lock_guard lock(m_mutex);
        m_builtIns = std::move(made);
        // The flag is atomic, so builtInsLoaded can read it without the lock.
        m_builtInsMade = true;
    });
}

bool EncoderRegistry::builtInsLoaded() const
{
    return m_builtInsMade;
}

bool EncoderRegistry::append(EncPluginPtr record)
{
    if (!record)
        return false;
    std::lock_guard lock(m_mutex);
    // Duplicates are checked only among plugin records, ignoring case; built-ins are not compared.
    for (const EncPluginPtr &p : std::as_const(m_plugins))
        if (p->FileName.compare(record->FileName, Qt::CaseInsensitive) == 0)
            return false;
    m_plugins.append(std::move(record));
    return true;
}

bool EncoderRegistry::remove(const QString &fileName)
{
    std::lock_guard lock(m_mutex);
    for (qsizetype i = 0; i < m_plugins.size(); ++i) {
        if (m_plugins[i]->FileName.compare(fileName, Qt::CaseInsensitive) == 0) {
            m_plugins.removeAt(i);
            return true;
        }
    }
    return false;
}

QList<EncPluginPtr> EncoderRegistry::entries() const
{
    loadBuiltIns();
    std::lock_guard lock(m_mutex);
    return m_builtIns + m_plugins;
}

QList<EncPluginPtr> EncoderRegistry::encoders() const
{
    QList<EncPluginPtr> out;
    for (const EncPluginPtr &p : entries())
        if (p->encodes())
            out << p;
    return out;
}

EncPluginPtr EncoderRegistry::findEncoder(const QString &name) const
{
    // The name must match exactly, with case. The first match wins, so a built-in comes before a
    // plugin of the same name.
    for (const EncPluginPtr &p : encoders())
        if (p->name() == name)
            return p;
    return nullptr;
}

QString EncoderRegistry::readablePatterns() const
{
    QString out;
    for (const EncPluginPtr &p : entries())
        out += p->readTypes();
    return out;
}

} // namespace orva3::converter
