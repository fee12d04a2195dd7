#include "language.h"

#include "base/apppaths.h"
#include "base/componentprops.h"
#include "base/inifile.h"
#include "base/msgtable.h"
#include "base/settings.h"
#include "base/textcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace orva3 {

Language &Language::current()
{
    static Language language;
    return language;
}

void Language::openFile(const QString &path)
{
    m_path = path;
    QFile f(path);
    m_doc = f.open(QIODevice::ReadOnly) ? IniDocument::parse(decodeLegacyText(f.readAll())) : IniDocument();
}

namespace {
// A language file in the user's Config folder, else the one the installation ships.
QString findLanguageFile(const QString &configFolder, const QString &fileName)
{
    if (fileName.isEmpty())
        return {};
    const QString local = configFolder + QLatin1Char('/') + fileName;
    if (QFileInfo(local).isFile())
        return local;
    return paths::findResource(QStringLiteral("Config/") + fileName);
}
} // namespace

void Language::open(const QString &configFolder, const QString &fileName)
{
    QString path = findLanguageFile(configFolder, fileName);
    if (path.isEmpty())
        path = findLanguageFile(configFolder, QStringLiteral("Russian.lng"));
    openFile(path.isEmpty() ? configFolder + QStringLiteral("/Russian.lng") : path);
}

void Language::close()
{
    m_path.clear();
    m_doc = IniDocument();
}

QString Language::fileName() const
{
    return QFileInfo(m_path).fileName();
}

QString Language::value(const QString &section, const QString &key, const QString &def) const
{
    const std::optional<QString> v = m_doc.value(section, key);
    return v ? ini::unquote(*v) : def;
}

QString builtinMsg(int number)
{
    return number >= 0 && number < kMsgCount ? QString::fromUtf8(kBuiltinMessages[size_t(number)])
                                             : QString();
}

QString Msg(int number, const QString &def)
{
    return Language::current().value(QStringLiteral("MSG"), QString::number(number), def);
}

QString Msg(int number)
{
    return Msg(number, builtinMsg(number));
}

namespace {
// A text of the language section or boxes, or def when the file lacks it. A key left empty is
// an untranslated line of a translation kit, not a wish to blank the text: blanking every
// hint and caption a half-done file lists would leave the windows unusable.
QString translated(const Language &lang, const QString &section, const QString &key, const QString &def)
{
    const QString text = lang.value(section, key, def);
    return text.isEmpty() ? def : text;
}

// An object's Caption and Hint from the keys prefix + "Caption" / "Hint".
void translateProperties(const Language &lang, const QString &prefix, QObject *object)
{
    for (const char *prop : {"Caption", "Hint"}) {
        const QString propName = QString::fromLatin1(prop);
        const std::optional<QVariant> current = props::get(object, propName);
        if (!current)
            continue;
        const QString text =
            translated(lang, QStringLiteral("language"), prefix + propName, current->toString());
        if (text != current->toString())
            props::set(object, propName, text); // a refused value is simply skipped
    }
}

// Named objects owned by the form: its descendants (menus and actions included) that carry
// a name. Ownership is the form's object tree here; script-created objects are owned the same way.
void translateObject(const Language &lang, const QString &formName, QObject *object)
{
    const QString name = object->objectName();
    if (name.isEmpty())
        return;
    translateProperties(lang, formName + QLatin1Char('.') + name + QLatin1Char('.'), object);
}
} // namespace

void translateForm(QObject *form)
{
    if (!form)
        return;
    const Language &lang = Language::current();
    const QString formName = form->objectName();
    // The window's own caption: "<form>.Caption".
    if (!formName.isEmpty() && form->isWidgetType())
        translateProperties(lang, formName + QLatin1Char('.'), form);
    const QList<QObject *> children = form->findChildren<QObject *>();
    for (QObject *child : children)
        translateObject(lang, formName, child);
}

QStringList translateItems(const QString &form, const QString &component, const QStringList &items)
{
    QStringList out;
    out.reserve(items.size());
    const QString prefix = form + QLatin1Char('.') + component + QStringLiteral(".Items[");
    for (qsizetype i = 0; i < items.size(); ++i)
        out << translated(Language::current(), QStringLiteral("boxes"),
                          prefix + QString::number(i) + QLatin1Char(']'), items[i]);
    return out;
}

void switchLanguage(const QString &configFolder, const QString &fileName, Settings &settings)
{
    Language &lang = Language::current();
    lang.close();
    const QString path = findLanguageFile(configFolder, fileName);
    lang.openFile(path.isEmpty() ? configFolder + QLatin1Char('/') + fileName : path);
    settings.set(keys::languageSwitch, fileName);
}

QList<LanguageInfo> listLanguages(const QString &configFolder)
{
    QList<LanguageInfo> out;
    QStringList files =
        QDir(configFolder).entryList({QStringLiteral("*.lng")}, QDir::Files | QDir::Readable, QDir::Name);
    // The languages the installation ships, unless the user's folder has a file of that name.
    // (The base folder's own Config folder would hide them once it exists.)
    const QString shipped = paths::findShippedResource(QStringLiteral("Config"));
    QHash<QString, QString> folderOf;
    for (const QString &file : std::as_const(files))
        folderOf.insert(file, configFolder);
    if (!shipped.isEmpty() && QFileInfo(shipped) != QFileInfo(configFolder)) {
        const QStringList more =
            QDir(shipped).entryList({QStringLiteral("*.lng")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString &file : more)
            if (!folderOf.contains(file)) {
                folderOf.insert(file, shipped);
                files << file;
            }
        files.sort();
    }
    for (const QString &file : std::as_const(files)) {
        // Read whole: an icon's hexadecimal text is longer than a profile read returns.
        const IniDocument doc = IniFile(folderOf.value(file) + QLatin1Char('/') + file).load();
        LanguageInfo info;
        info.fileName = file;
        info.name = ini::unquote(doc.value(u"FILE", u"NAme").value_or(QStringLiteral("No Name")));
        const QString hex = doc.value(u"FILE", u"ICON").value_or(QString());
        // The class library's binary-value form: two hexadecimal digits per byte.
        const bool wellFormed =
            hex.size() % 2 == 0 && std::all_of(hex.begin(), hex.end(), [](QChar c) {
                return c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
            });
        if (wellFormed)
            info.icon = QByteArray::fromHex(hex.toLatin1());
        out << info;
    }
    return out;
}

} // namespace orva3
