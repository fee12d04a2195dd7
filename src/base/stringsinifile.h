#pragma once
// INI text held in memory: skin package entries (the processor and colour tables) and station
// playlists fetched over HTTP. Its rules are not the profile rules of the settings file
// (base/inidocument.h): section names are kept in lower case, a repeated section is a second
// section that lookups never reach, and a value is everything after the first "=", untrimmed.

#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

namespace orva3 {

// The eight operations every INI reader offers, in this order.
class TscCustomIniFile {
public:
    virtual ~TscCustomIniFile() = default;
    virtual QString ReadString(const QString &section, const QString &key,
                               const QString &defaultValue) const = 0;
    virtual void WriteString(const QString &section, const QString &key, const QString &value) = 0;
    virtual void ReadSection(const QString &section, QStringList &list) const = 0;
    virtual void ReadSections(QStringList &list) const = 0;
    virtual void ReadSectionValues(const QString &section, QStringList &list) const = 0;
    virtual void EraseSection(const QString &section) = 0;
    virtual void DeleteKey(const QString &section, const QString &key) = 0;
    virtual void UpdateFile() = 0;
};

class TscStringsIniFile : public TscCustomIniFile {
public:
    struct Section {
        QString name;      // lower case, without brackets
        QStringList lines; // raw "name=value" lines in file order
    };

    QString ReadString(const QString &section, const QString &key,
                       const QString &defaultValue) const override;
    // An empty value writes nothing.
    void WriteString(const QString &section, const QString &key, const QString &value) override;
    // Clears list, then fills it with the section's key names in lower case.
    void ReadSection(const QString &section, QStringList &list) const override;
    // Clears list, then fills it with every section name (repeated ones included).
    void ReadSections(QStringList &list) const override;
    // Clears list, then copies the section's lines.
    void ReadSectionValues(const QString &section, QStringList &list) const override;
    // Both remove from the first section of that name, the one lookups reach.
    void EraseSection(const QString &section) override;
    void DeleteKey(const QString &section, const QString &key) override;
    // Nothing is written back.
    void UpdateFile() override {}

    // A signed 32-bit little-endian length, then that many bytes of INI text (fewer when the
    // stream ends early). Under four bytes or a length of zero or less give an empty reader.
    void LoadFromPackageStream(QIODevice &stream);
    void LoadFromText(const QString &text);

    const QList<Section> &sections() const { return m_sections; }

private:
    const Section *findSection(const QString &section) const;
    Section *findSection(const QString &section);

    QList<Section> m_sections;
};

} // namespace orva3
