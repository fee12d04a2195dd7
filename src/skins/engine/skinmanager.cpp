/*
 * Keeps the process-wide skin state and sends reskin messages to the registered forms. Each Apply
 * function first opens a new package from a stream, a file or the built-in bytes; only if that
 * succeeds does applyOpened reset the interpreter, drop the shared decoded pictures, swap in the
 * package, reload its PROCESSOR table and broadcast the package-level apply. SetColourTheme and
 * SetSkinShading rebuild their own state and broadcast at their own lower levels. The free
 * functions read the saved settings at start-up and handle the shell command.
 */
#include "skins/engine/skinmanager.h"

#include "base/inifile.h"
#include "skins/engine/controls/skinobjectfactory.h"
#include "skins/engine/skinmessages.h"
#include "skins/engine/skinnedform.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace orva3::skins {

// m_package is declared before m_interpreter, so the empty default package already exists when it
// is handed to the interpreter.
TSkinManager::TSkinManager() : m_interpreter(std::make_unique<script::SkinScriptInterpreter>())
{
    m_interpreter->setObjectFactory(std::make_unique<SkinObjectFactory>());
    m_interpreter->setPackage(m_package);
}

TSkinManager &TSkinManager::instance()
{
    static TSkinManager *manager = new TSkinManager; // lives as long as the process
    return *manager;
}

void TSkinManager::resetForTests()
{
    m_interpreter->ResetForNewPackage();
    m_package = std::make_shared<TO3SPackage>();
    m_interpreter->setPackage(m_package);
    m_processor = TscStringsIniFile{};
    m_colourTable.reset();
    m_theme = 0;
    m_darkness = m_brightness = 0;
    m_appliedFile.clear();
}

bool TSkinManager::ApplySkinPackage(QIODevice &stream)
{
    auto package = std::make_shared<TO3SPackage>();
    // If the open fails, the current package, processor table and applied file are all kept.
    if (!package->OpenPackage(stream))
        return false;
    // A package from a stream has no file, so the applied file is cleared.
    m_appliedFile.clear();
    return applyOpened(std::move(package));
}

bool TSkinManager::ApplySkinPackageBytes(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ApplySkinPackage(buffer);
}

bool TSkinManager::ApplySkinFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened returns false before any state changes.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    auto package = std::make_shared<TO3SPackage>();
    if (!package->OpenPackage(f))
        return false;
    // The path is stored only after the package has opened.
    m_appliedFile = QFileInfo(path).absoluteFilePath();
    return applyOpened(std::move(package));
}

bool TSkinManager::ApplyBuiltinPackage()
{
    const QByteArray bytes = builtinSkinPackage(); // compiled in: it lives as long as the program
    if (bytes.isEmpty())
        return false;
    auto package = std::make_shared<TO3SPackage>();
    if (!package->OpenPackageInPlace(bytes))
        return false;
    m_appliedFile.clear();
    return applyOpened(std::move(package));
}

bool TSkinManager::applyOpened(std::shared_ptr<TO3SPackage> package)
{
    // The old package's script objects, scripts, bindings and moved controls go first.
    m_interpreter->ResetForNewPackage();
    // Cleared before any form reloads, so no window can reuse pictures decoded from the old
    // package.
    TspSkinData::clearDecodedCache();
    m_package = std::move(package);
    m_interpreter->setPackage(m_package);
    // The table is emptied first, so a package without a PROCESSOR entry leaves it empty instead
    // of keeping the old names.
    m_processor = TscStringsIniFile{};
    const QByteArray processor = m_package->findEntryBytes("PROCESSOR");
    QBuffer buffer;
    buffer.setData(processor);
    buffer.open(QIODevice::ReadOnly);
    m_processor.LoadFromPackageStream(buffer);
    // The package and the processor table are set first, because the forms look up their entries
    // while they handle this message.
    BroadcastToForms(kSkinApplyMessage, kLevelPackage, kLevelPackage);
    // sendEvent is synchronous, so every form has reskinned before listeners hear of the new
    // package.
    Q_EMIT packageApplied();
    return true;
}

void TSkinManager::SetColourTheme(int n)
{
    // The same theme again does nothing; the saved number at start-up has no table yet, so
    // choosing it builds the table once.
    if (n == m_theme && m_colourTable)
        return;
    m_theme = n;
    TscStringsIniFile table;
    QBuffer buffer;
    // A missing COLOR entry gives an empty buffer, and so an empty but present table.
    buffer.setData(FindEntry("COLOR", QByteArray::number(n)));
    buffer.open(QIODevice::ReadOnly);
    table.LoadFromPackageStream(buffer);
    m_colourTable = std::move(table);
    BroadcastToForms(kSkinApplyMessage, kLevelColourTheme, kLevelColourTheme);
}

void TSkinManager::SetSkinShading(int darknessTenths, int brightnessTenths)
{
    // 12 tenths is clamped to 9, giving 0.9, and -3 gives 0.
    const double d = std::clamp(darknessTenths, 0, 9) / 10.0;
    const double b = std::clamp(brightnessTenths, 0, 9) / 10.0;
    // Nothing is broadcast when the shading stays the same.
    if (d == m_darkness && b == m_brightness)
        return;
    m_darkness = d;
    m_brightness = b;
    BroadcastToForms(kSkinApplyMessage, kLevelShading, kLevelShading);
}

void TSkinManager::setShadingSilently(double darkness, double brightness)
{
    // Uses the same 0..0.9 range as the skin data's Load, and sends no broadcast.
    m_darkness = std::clamp(darkness, 0.0, 0.9);
    m_brightness = std::clamp(brightness, 0.0, 0.9);
}

QByteArray TSkinManager::FindEntry(QByteArrayView name, QByteArrayView suffix) const
{
    return m_package ? m_package->findEntryBytes(name, suffix) : QByteArray();
}

QString TSkinManager::skinDataEntryName(const QString &skinKey) const
{
    return m_processor.ReadString(skinKey.toLower(), QString(), skinKey);
}

QByteArray TSkinManager::FindSkinDataEntry(const QString &skinKey) const
{
    return FindEntry(skinDataEntryName(skinKey).toLatin1());
}

void TSkinManager::BroadcastToForms(int message, qint64 wParam, qint64 lParam)
{
    // The copy keeps the loop valid if a form registers itself during its reskin; a form destroyed
    // meanwhile becomes null and is skipped.
    const QList<QPointer<QWidget>> forms = m_forms; // a form may come or go while it reskins
    // registerForm appends, so iterating in reverse reaches the newest form first.
    for (auto it = forms.crbegin(); it != forms.crend(); ++it) {
        if (!*it)
            continue;
        SkinMessageEvent event(message, wParam, lParam);
        QCoreApplication::sendEvent(it->data(), &event);
    }
}

void TSkinManager::registerForm(QWidget *form)
{
    // Destroyed forms are pruned on each registration, so the list does not keep dead entries.
    m_forms.removeIf([](const QPointer<QWidget> &p) { return p.isNull(); });
    if (form && !m_forms.contains(form))
        m_forms.append(form);
}

QList<QWidget *> TSkinManager::forms() const
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &f : m_forms)
        if (f)
            out.append(f);
    return out;
}

TSkinnedForm *TSkinManager::formForKey(const QString &skinKey) const
{
    for (const QPointer<QWidget> &f : m_forms)
        if (auto *skinned = qobject_cast<TSkinnedForm *>(f.data()))
            if (skinned->skinKey().compare(skinKey, Qt::CaseInsensitive) == 0)
                return skinned;
    return nullptr;
}

SkinThemeSource TSkinManager::themeSource() const
{
    SkinThemeSource source;
    // Null until a theme table has been built; the skin data's colour-theme step then does
    // nothing.
    source.colourTable = m_colourTable ? &*m_colourTable : nullptr;
    source.theme = m_theme;
    // The lambda holds its own shared_ptr, so the package it reads stays alive even after another
    // package is applied.
    auto package = m_package;
    source.findEntry = [package](const QByteArray &name) {
        return package ? package->findEntryBytes(name) : QByteArray();
    };
    return source;
}

void StartUpSkin(const IniFile &settings)
{
    TSkinManager &m = TSkinManager::instance();
    const QString skin = settings.readString(QStringLiteral("MAIN"), QStringLiteral("SKIN"));
    // Set without a broadcast before the package is applied, so the apply is the only reskin at
    // start-up.
    m.setShadingSilently(settings.readFloat(QStringLiteral("MAIN"), QStringLiteral("DARK"), 0),
                         settings.readFloat(QStringLiteral("MAIN"), QStringLiteral("BRIG"), 0));
    if (!skin.isEmpty() && QFileInfo(skin).isFile() && m.ApplySkinFile(skin))
        return;
    // Reached when SKIN is empty, names no file, or names a file that does not apply.
    m.ApplyBuiltinPackage(); // a failure here leaves the windows with empty skin data
}

void RestoreColourTheme(const IniFile &settings)
{
    TSkinManager &m = TSkinManager::instance();
    const int n = settings.readInteger(QStringLiteral("MAIN"), QStringLiteral("COLORTHEME"), 0);
    // Because no table exists yet, SetColourTheme(n) below builds it even though n now equals the
    // stored number.
    m.setThemeNumber(n);
    if (!m.FindEntry("COLOR", QByteArray::number(n)).isEmpty())
        m.SetColourTheme(n);
}

bool ApplySkinFromShellCommand(const QString &path)
{
    // "C:/skins/a.o3s" gives the file "C:/skins/a.o3sp" and the extension ".o3s"; the extension
    // starts at the last dot, so "a.o3s.bak" is rejected, while ".o3sx" passes the contains test.
    const QString file = path + u'p';
    const qsizetype dot = path.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : path.mid(dot);
    if (!extension.toUpper().contains(QStringLiteral(".O3S")) || !QFileInfo(file).isFile())
        return false;
    return TSkinManager::instance().ApplySkinFile(file);
}

} // namespace orva3::skins
