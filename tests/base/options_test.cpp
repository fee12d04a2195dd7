/*
 * Tests LoadOptions, ResetOptions and SaveOptions against orva3.ini files, each in a folder of its
 * own. RecordingEffects implements OptionEffects by logging every call as text, so a test can
 * compare the side effects loading applies, and their order, against a list. The cases cover a
 * missing file (all defaults), section and key names in other letter cases along with damaged
 * values, and a reset followed by a save and a reload.
 */
#include "base/inifile.h"
#include "base/options.h"
#include "base/settings.h"

#include "testenv.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace orva3;

namespace {
// Records what loading the options applied, in order.
struct RecordingEffects : OptionEffects {
    // One entry per effect call, in call order. Bool arguments appear as 1 or 0 through arg().
    QStringList calls;
    void setAutoSaveInterval(int ms) override { calls << QStringLiteral("autosave %1").arg(ms); }
    void setScanSubfolders(bool on) override { calls << QStringLiteral("subdir %1").arg(on); }
    void setHotkeysSuspended(bool s) override { calls << QStringLiteral("hotkeys-suspended %1").arg(s); }
    void registerAllPlugins() override { calls << QStringLiteral("all-plugins"); }
    void setTrayIconVisible(bool v) override { calls << QStringLiteral("tray %1").arg(v); }
    void setProcessPriority(int p) override { calls << QStringLiteral("priority %1").arg(p); }
    void reloadHotkeys() override { calls << QStringLiteral("reload-hotkeys"); }
};

// A settings file in a folder of its own, holding text (none when text is null).
QString settingsWith(const QByteArray &text)
{
    const QString dir = test::makeTempDir(QStringLiteral("opts"));
    const QString path = dir + QStringLiteral("/orva3.ini");
    // A null array writes no file, so the settings path points at nothing. An empty but non-null
    // array would instead create an empty file.
    if (!text.isNull())
        test::writeFile(path, text);
    return path;
}
} // namespace

TEST(Options, DefaultsAndEffectOrderOnAFreshFile)
{
    Options opts;
    RecordingEffects fx;
    // QByteArray() is null, so no file exists. The auto-save effect receives 600000 ms while the
    // field holds the default 10, and the tray effect is called twice.
    LoadOptions(Settings(settingsWith(QByteArray())), fx, opts);
    // TRAY missing: the first read shows the icon, the second hides it.
    EXPECT_EQ(fx.calls, (QStringList{QStringLiteral("autosave 600000"), QStringLiteral("subdir 1"),
                                     QStringLiteral("hotkeys-suspended 0"), QStringLiteral("tray 1"),
                                     QStringLiteral("priority 1"), QStringLiteral("tray 0")}));
    EXPECT_FALSE(opts.tray);
    EXPECT_EQ(opts.timeout, 5000);
    EXPECT_EQ(opts.infoTags, QStringLiteral("%T%N"));
    EXPECT_EQ(opts.langFile, QStringLiteral("Russian.lng"));
    EXPECT_EQ(opts.tmpFolder, QDir::tempPath());
    EXPECT_TRUE(opts.bmpFolder.endsWith(QLatin1Char('/')));
    // Pictures go to the documents folder, else home; never the file-system root.
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The expected folder is the documents location if it exists as a folder, otherwise home, with
    // a trailing slash appended.
    EXPECT_EQ(opts.bmpFolder, (QFileInfo(docs).isDir() ? docs : QDir::homePath()) + QLatin1Char('/'));
}

TEST(Options, LowerCaseNamesDamagedValuesAndAllPlugins)
{
    Options opts;
    RecordingEffects fx;
    // Names are written in other letter cases and must still be found. "$2" is read as hexadecimal
    // 2, and ALLPLG=1 adds the all-plugins call. The unreadable "abc" falls back to the key's
    // default, giving 600000 ms again.
    LoadOptions(Settings(settingsWith(
                    "[system]\r\ntray=0\r\nAutoSaveInt=abc\r\nALLPLG=1\r\nPRIORITY=$2\r\nHotOFf=1\r\n"
                    "[main]\r\nsubdir=0\r\nInfoTags=%N\r\n[CDBURNER]\r\nTMP=/no/such/folder\r\n")),
                fx, opts);
    EXPECT_EQ(fx.calls, (QStringList{QStringLiteral("autosave 600000"), QStringLiteral("subdir 0"),
                                     QStringLiteral("hotkeys-suspended 1"), QStringLiteral("all-plugins"),
                                     QStringLiteral("tray 0"), QStringLiteral("priority 2"),
                                     QStringLiteral("tray 0")}));
    EXPECT_EQ(opts.autoSaveInt, 10); // damaged: that key's default only
    EXPECT_EQ(opts.infoTags, QStringLiteral("%N"));
    EXPECT_EQ(opts.tmpFolder, QDir::tempPath()); // missing folder: the system's temporary folder
}

TEST(Options, ResetKeepsCurrentKeysAndSaveWritesThem)
{
    // The file starts with non-default values so the reset can show which keys keep their running
    // values.
    Settings settings(settingsWith("[SYSTEM]\r\nAutoSaveInt=30\r\nTIMEOUT=9000\r\nTRAY=1\r\n"));
    Options opts;
    RecordingEffects fx;
    LoadOptions(settings, fx, opts);
    ASSERT_EQ(opts.autoSaveInt, 30);
    ASSERT_EQ(opts.timeout, 9000);

    fx.calls.clear();
    // ResetOptions deletes the file without writing a new one. It keeps the "current" keys, such
    // as AutoSaveInt, at their running values, returns the ordinary ones to their defaults, and
    // ends by reloading the hotkeys.
    ResetOptions(settings, fx, opts);
    EXPECT_FALSE(QFile::exists(settings.path())); // deleted, nothing written yet
    EXPECT_EQ(opts.autoSaveInt, 30);              // a "current" key keeps the running value
    EXPECT_EQ(opts.timeout, 5000);                // an ordinary key returns to its default
    EXPECT_EQ(fx.calls.last(), QStringLiteral("reload-hotkeys"));

    // SaveOptions writes every option plus the given language file name. The reads use other
    // letter cases than the spelling checked in the raw text.
    SaveOptions(settings, QStringLiteral("English.lng"), opts);
    EXPECT_EQ(settings.readInteger(QStringLiteral("system"), QStringLiteral("autosaveint"), 0), 30);
    EXPECT_EQ(settings.readString(QStringLiteral("MAIN"), QStringLiteral("LANGFILE")),
              QStringLiteral("English.lng"));
    const QByteArray text = test::readFile(settings.path());
    EXPECT_TRUE(text.contains("\r\nAutoScan=1\r\n")) << text.constData();   // written spelling
    EXPECT_TRUE(text.contains("\r\nINTERVAL=100\r\n")) << text.constData(); // written spelling
    EXPECT_TRUE(text.contains("\r\nSTAY=0\r\n"));

    Options again;
    // Reloading the file written after the reset gives the kept auto-save interval and the tray's
    // default, not the TRAY=1 from the deleted file.
    LoadOptions(settings, fx, again);
    EXPECT_EQ(again.autoSaveInt, 30);
    EXPECT_FALSE(again.tray);
}
