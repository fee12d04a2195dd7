#pragma once
// An INI text held in memory with the lookup rules of Windows profile files: section and key
// names compared without regard to letter case, the first match wins, whitespace around names
// and values ignored. Lines that are not touched (comments, blank lines, unknown text) are kept
// as they were when the document is written back.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orva3 {

class IniDocument {
public:
    IniDocument() = default;
    static IniDocument parse(const QString &text);
    QString toText() const; // lines joined with CR LF, ending with one

    std::optional<QString> value(QStringView section, QStringView key) const;
    // Replaces the value of an existing key (keeping its written name) or appends the key at the
    // end of the section, appending the section when it is missing.
    void setValue(const QString &section, const QString &key, const QString &value);
    bool removeKey(QStringView section, QStringView key);
    bool removeSection(QStringView section);

    bool hasSection(QStringView section) const;
    QStringList sections() const;                // in file order, each name once (first spelling)
    QStringList keys(QStringView section) const; // keys of the first section of that name

private:
    struct Line {
        enum Kind { Other, Section, Entry } kind = Other;
        QString raw;   // the line as written
        QString name;  // section name, or key of an entry (trimmed)
        QString value; // value of an entry (trimmed)
    };
    // Index of the first section header of that name, or -1.
    int findSection(QStringView section) const;
    // Index one past the last line of the section that starts at header.
    int sectionEnd(int header) const;
    int findKey(int header, QStringView key) const;

    std::vector<Line> m_lines;
};

} // namespace orva3
