#pragma once
// The process-wide skin state: the applied package, its processor table, the colour table of
// the chosen theme, darkness and brightness, the skin script interpreter, and the skinned forms
// in creation order. Windows ask it for their entries and it tells them, newest first, to
// apply the skin at a level (0 new package, 1 colour theme, 2 shading).

#include "base/stringsinifile.h"
#include "skins/engine/skindata.h"
#include "skins/package/o3spackage.h"
#include "skins/script/skinscript.h"

#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace orva3 {
class IniFile;
}

namespace orva3::skins {

class TSkinnedForm;

class TSkinManager : public QObject {
    Q_OBJECT
public:
    static TSkinManager &instance();

    // Makes the package read from stream the applied package and reskins every form (level 0).
    // A stream that ends inside the package changes nothing and answers false; an unknown magic
    // applies an empty package (every lookup misses) and answers true.
    bool ApplySkinPackage(QIODevice &stream);
    bool ApplySkinPackageBytes(const QByteArray &bytes);
    bool ApplySkinFile(const QString &path);
    // The package built into the program.
    bool ApplyBuiltinPackage();

    // Chooses colour theme n (level 1); choosing the current theme again does nothing.
    void SetColourTheme(int n);
    // darkness = darknessTenths / 10, brightness = brightnessTenths / 10, each clamped to 0..9
    // tenths; a change reskins every form at level 2.
    void SetSkinShading(int darknessTenths, int brightnessTenths);

    // Content of the first entry named name + suffix (any case); empty when there is none.
    QByteArray FindEntry(QByteArrayView name, QByteArrayView suffix = {}) const;
    // The skin-data entry the processor table names for a skin key (the key itself by default).
    QByteArray FindSkinDataEntry(const QString &skinKey) const;
    QString skinDataEntryName(const QString &skinKey) const;

    // Sends the message synchronously to every registered form, newest first.
    void BroadcastToForms(int message, qint64 wParam, qint64 lParam);

    // Forms register themselves when created and leave the list when destroyed.
    void registerForm(QWidget *form);
    QList<QWidget *> forms() const;
    // The first registered skinned form with that skin key; nullptr when none.
    TSkinnedForm *formForKey(const QString &skinKey) const;

    script::SkinScriptInterpreter &interpreter() { return *m_interpreter; }
    SkinThemeSource themeSource() const;

    std::shared_ptr<const TO3SPackage> package() const { return m_package; }
    const TscStringsIniFile &processorTable() const { return m_processor; }
    bool hasColourTable() const { return m_colourTable.has_value(); }
    int themeNumber() const { return m_theme; }
    // Sets the theme number without building a colour table (the saved setting at start-up).
    void setThemeNumber(int n) { m_theme = n; }
    double darkness() const { return m_darkness; }
    double brightness() const { return m_brightness; }
    void setShadingSilently(double darkness, double brightness);
    // Whether the applied package is the built-in one, and the file otherwise.
    bool isBuiltinApplied() const { return m_appliedFile.isEmpty(); }
    QString appliedFile() const { return m_appliedFile; }

    // Drops every state (tests).
    void resetForTests();

Q_SIGNALS:
    void packageApplied();

private:
    TSkinManager();
    bool applyOpened(std::shared_ptr<TO3SPackage> package);

    std::shared_ptr<const TO3SPackage> m_package = std::make_shared<TO3SPackage>();
    TscStringsIniFile m_processor;
    std::optional<TscStringsIniFile> m_colourTable;
    int m_theme = 0;
    double m_darkness = 0;
    double m_brightness = 0;
    QString m_appliedFile;
    std::unique_ptr<script::SkinScriptInterpreter> m_interpreter;
    QList<QPointer<QWidget>> m_forms;
};

// The bytes of the skin package built into the program; they live as long as the program.
QByteArray builtinSkinPackage();

// Start-up: reads "SKIN", "DARK" and "BRIG" of section "MAIN"; applies the file named by SKIN
// when it exists, otherwise the built-in package (a failure there is ignored).
void StartUpSkin(const IniFile &settings);
// Start-up, after the media library exists: the saved "COLORTHEME". The saved theme's colours
// are applied too (a theme the user chose should come back with the program).
void RestoreColourTheme(const IniFile &settings);

// The shell command "S" path: applies path + "p" when that file exists and the path's extension
// contains ".O3S" (any case). Errors are ignored; answers whether a package was applied.
bool ApplySkinFromShellCommand(const QString &path);

} // namespace orva3::skins
