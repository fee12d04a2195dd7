/*
 * Every read forwards to a fresh IniFile for the current path. Every write loads the whole
 * document, changes a copy, saves it through the file and then compares old and new to emit
 * changed once for each differing key. Writes check writable() first, so nothing is written or
 * signalled while the program is read-only.
 */
#include "settings.h"

#include "base/apppaths.h"
#include "base/logging.h"
#include "base/savefile.h"

#include <QFile>

namespace orva3 {

namespace {

// Every key whose value differs between the two documents (added, changed or removed), in the
// spelling of the document that has it.
QList<std::pair<QString, QString>> changedKeys(const IniDocument &before, const IniDocument &after)
{
    QList<std::pair<QString, QString>> out;
    // skipPresent picks the pass. The first pass walks the new document and reports a key whose
    // value differs from the old one or is absent there. The second pass walks the old document
    // and reports only keys the new one lacks, so a changed key is not listed twice.
    auto collect = [&](const IniDocument &from, const IniDocument &other, bool skipPresent) {
        for (const QString &section : from.sections())
            for (const QString &key : from.keys(section)) {
                const std::optional<QString> mine = from.value(section, key);
                const std::optional<QString> theirs = other.value(section, key);
                if (skipPresent ? !theirs : mine != theirs)
                    out.append({section, key});
            }
    };
    collect(after, before, false);
    collect(before, after, true); // removed keys
    return out;
}

} // namespace

Settings &Settings::instance()
{
    static Settings settings;
    return settings;
}

Settings::Settings() = default;

Settings::Settings(QString path, QObject *parent) : QObject(parent), m_path(std::move(path))
{}

QString Settings::path() const
{
    return m_path.isEmpty() ? paths::settingsPath() : m_path;
}

bool Settings::exists() const
{
    return QFile::exists(path());
}

bool Settings::writable()
{
    return !paths::isReadOnly();
}

QString Settings::readString(const QString &section, const QString &key, const QString &def) const
{
    return file().readString(section, key, def);
}

int Settings::readInteger(const QString &section, const QString &key, int def) const
{
    return file().readInteger(section, key, def);
}

bool Settings::readBool(const QString &section, const QString &key, bool def) const
{
    return file().readBool(section, key, def);
}

bool Settings::valueExists(const QString &section, const QString &key) const
{
    return file().valueExists(section, key);
}

QStringList Settings::readSection(const QString &section) const
{
    return file().readSection(section);
}

IniDocument Settings::load() const
{
    return file().load();
}

bool Settings::writeString(const QString &section, const QString &key, const QString &value)
{
    if (!writable())
        return false;
    const IniDocument before = load();
    IniDocument after = before;
    after.setValue(section, key, value);
    return replace(before, after);
}

bool Settings::writeInteger(const QString &section, const QString &key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool Settings::writeBool(const QString &section, const QString &key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool Settings::deleteKey(const QString &section, const QString &key)
{
    if (!writable())
        return false;
    const IniDocument before = load();
    IniDocument after = before;
    // A key that was not there needs no write and counts as success; only a real removal rewrites
    // the file.
    return !after.removeKey(section, key) || replace(before, after);
}

bool Settings::save(const IniDocument &doc)
{
    if (!writable())
        return false;
    // The document on disk just before the save is the baseline, so a bulk save signals only the
    // keys that differ from the file, not every key in doc.
    return replace(load(), doc);
}

bool Settings::replace(const IniDocument &before, const IniDocument &after)
{
    if (!file().save(after)) {
        qCWarning(lcBase, "cannot write the settings file %s", qPrintable(path()));
        return false;
    }
    // Signals go out only after the file was written, so a listener that reads the file sees the
    // new value.
    for (const auto &[section, key] : changedKeys(before, after))
        Q_EMIT changed(section, key);
    return true;
}

bool Settings::createIfMissing(const QByteArray &bytes)
{
    if (exists())
        return true;
    // Whole or not at all: a first start killed here must not leave half a settings file.
    return saveFileWhole(path(), bytes); // says why when it fails
}

bool Settings::remove()
{
    // A failed removal still counts as success when the file is absent, for example when none was
    // ever written.
    return QFile::remove(path()) || !exists();
}

} // namespace orva3
