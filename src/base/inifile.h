#pragma once
// A settings file with the semantics of Windows profile files: no cache and no batching,
// every read opens the file, every write reaches the disk at once. A write never leaves a
// half-written file: the new text is written beside the file and renamed over it. A missing
// file reads as empty; a value that does not parse gives the caller's default for that key.

#include "base/inidocument.h"

#include <QString>
#include <QStringList>

namespace orva3 {

class IniFile {
public:
    // Longest string a read returns, as the profile functions cut values.
    static constexpr int kMaxValueLength = 2047;

    explicit IniFile(QString path) : m_path(std::move(path)) {}
    const QString &path() const { return m_path; }

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    int readInteger(const QString &section, const QString &key, int def) const;
    bool readBool(const QString &section, const QString &key, bool def) const;
    double readFloat(const QString &section, const QString &key, double def) const;
    bool valueExists(const QString &section, const QString &key) const;
    bool sectionExists(const QString &section) const;
    QStringList readSection(const QString &section) const; // key names
    QStringList readSections() const;

    // Writers return false when the file cannot be written (a read-only folder, say); callers
    // that the program lets fail silently simply ignore it.
    bool writeString(const QString &section, const QString &key, const QString &value) const;
    bool writeInteger(const QString &section, const QString &key, int value) const;
    bool writeBool(const QString &section, const QString &key, bool value) const;
    bool writeFloat(const QString &section, const QString &key, double value) const;
    bool deleteKey(const QString &section, const QString &key) const;
    bool eraseSection(const QString &section) const;

    // The whole document, for callers that read many keys of a file they own exclusively.
    IniDocument load() const;
    bool save(const IniDocument &doc) const;

private:
    QString m_path;
};

// Value encodings shared by every profile-style reader.
namespace ini {
// Integer text as the class library reads it: optional sign, decimal or "$", "0x", "0X"
// hexadecimal; surrounding spaces allowed; anything else (or out of 32-bit range) fails.
std::optional<int> parseInteger(QStringView text);
// Floating-point text with either "." or "," as the decimal separator.
std::optional<double> parseFloat(QStringView text);
// Shortest text that reads back as the same double.
QString formatFloat(double value);
// Strips one pair of matching quotes around a value, as the profile functions do.
QString unquote(const QString &value);
} // namespace ini

} // namespace orva3
