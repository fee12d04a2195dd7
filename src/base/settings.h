#pragma once
// The one owner of the settings file. Profile-file semantics as IniFile: nothing is cached,
// every read opens the file (another process, `orva3-tool settings set` say, may have written
// it), every write reaches the disk at once through a new file renamed over the old one.
//
// Writes are refused while the program runs read-only (paths::isReadOnly()). A write that fails
// for any other reason is reported here, once, as a warning on the base category; the caller gets
// false. Each write that changes a value emits changed(section, key) with the names the writer
// used (compare them without regard to letter case, as the file does).

#include "base/inifile.h"
#include "base/settingkeys.h"

#include <QObject>

namespace orva3 {

class Settings : public QObject {
    Q_OBJECT

public:
    // The program's settings file; its path follows paths::settingsPath() at every call.
    static Settings &instance();
    // A settings file of its own (tests, a second player's file).
    explicit Settings(QString path, QObject *parent = nullptr);

    QString path() const;
    bool exists() const;
    // The file for readers below that take a whole IniFile (plugin lists, colour themes).
    IniFile file() const { return IniFile(path()); }

    // Reads, with the caller's default.
    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    int readInteger(const QString &section, const QString &key, int def) const;
    bool readBool(const QString &section, const QString &key, bool def) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList readSection(const QString &section) const;
    IniDocument load() const;

    // Reads of the keys in the table, with the table's default.
    bool value(const BoolKey &k) const { return readBool(k.sectionName(), k.keyName(), k.def); }
    int value(const IntKey &k) const { return readInteger(k.sectionName(), k.keyName(), k.def); }
    QString value(const StringKey &k) const { return readString(k.sectionName(), k.keyName(), k.defText()); }
    // Keys whose default the window computes (its designed place).
    int value(const IntKey &k, int def) const { return readInteger(k.sectionName(), k.keyName(), def); }

    // Writes: false when refused (read-only) or failed (reported here).
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);
    bool deleteKey(const QString &section, const QString &key);
    bool set(const BoolKey &k, bool v) { return writeBool(k.sectionName(), k.keyName(), v); }
    bool set(const IntKey &k, int v) { return writeInteger(k.sectionName(), k.keyName(), v); }
    bool set(const StringKey &k, const QString &v) { return writeString(k.sectionName(), k.keyName(), v); }
    // Many keys in one write (the close-time save): every key that differs is signalled.
    bool save(const IniDocument &doc);
    // Writes the bytes given when there is no file yet (the first start's template).
    bool createIfMissing(const QByteArray &bytes);
    // Deletes the file (the options' reset); true when it is gone.
    bool remove();

    // False while the program runs read-only: writers skip work whose only aim is a write.
    static bool writable();

Q_SIGNALS:
    void changed(const QString &section, const QString &key);

private:
    Settings(); // the program's file
    bool replace(const IniDocument &before, const IniDocument &after);

    QString m_path; // empty: paths::settingsPath()
};

} // namespace orva3
