#pragma once
// The interface language: one language file (Config/<name>.lng, an INI file) open for the whole
// run. Every text the user sees can come from it: numbered messages (section MSG), captions and
// hints of named components (section language), list entries (section boxes). A key the file
// lacks gives the caller's default, so a language only needs the keys it translates.

#include "base/inidocument.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace orva3 {

class IniFile;
class Settings;

// The window message every window handles to translate itself.
inline constexpr int kMsgTranslate = 1284;

class Language {
public:
    // The current language of the process.
    static Language &current();

    // Opens Config/<fileName> under configFolder; when that file does not exist, "Russian.lng"
    // is used for this run. A missing or unreadable file is an empty language.
    void open(const QString &configFolder, const QString &fileName);
    void openFile(const QString &path); // exactly this file (empty when missing)
    void close();

    QString filePath() const { return m_path; }
    QString fileName() const;
    QString value(const QString &section, const QString &key, const QString &def) const;

private:
    QString m_path;
    IniDocument m_doc;
};

// The text of message number n, or def when the language lacks it.
QString Msg(int number, const QString &def);
// The same with the built-in text as default ("" for an unknown number).
QString Msg(int number);
QString builtinMsg(int number);

// Sets every named component's Caption and Hint from section language (keys
// "<form>.<component>.Caption"/".Hint"), each with its current text as default, so translating
// twice is harmless and a language that lacks a key keeps the text before it. The form's name is
// its objectName; components are the named objects it owns. Per-component failures are skipped.
void translateForm(QObject *form);
// Entries of a list from section boxes, keys "<form>.<component>.Items[<i>]".
QStringList translateItems(const QString &form, const QString &component, const QStringList &items);

// Closes the current language, opens Config/<fileName> and writes MAIN LangFile = fileName.
void switchLanguage(const QString &configFolder, const QString &fileName, Settings &settings);

struct LanguageInfo {
    QString fileName; // "English.lng"
    QString name;     // FILE NAme, default "No Name"
    QByteArray icon;  // FILE ICON decoded from its hexadecimal form (empty when absent or bad)
};
// The Config/*.lng files, sorted by file name.
QList<LanguageInfo> listLanguages(const QString &configFolder);

} // namespace orva3
