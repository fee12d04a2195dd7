#pragma once
// A playlist model over the player double, in a fresh folder with default options.

#include "base/apppaths.h"
#include "base/options.h"
#include "base/scripteddialogs.h"
#include "fakeplayer.h"
#include "playlist/playlistmodel.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

namespace orva3::test {

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        options() = Options{};
        options().autoScan = false; // scans are started explicitly where a test wants one
        dir = makeTempDir(QStringLiteral("pl"));
        // Tests of one process share the settings file and Config folder: start each afresh.
        QFile::remove(paths::settingsPath());
        QDir(paths::configFolder()).removeRecursively();
        model.setClock([this] { return clockMs; });
    }

    QString file(const QString &name) { return writeFile(dir + u'/' + name, QByteArray("data")); }
    QString missing(const QString &name) { return dir + QStringLiteral("/missing/") + name; }

    // Appends a playlist of the given paths without selecting it.
    void addList(const QString &name, const QStringList &paths)
    {
        TPlaylistRows rows;
        for (const QString &p : paths)
            rows.append({p, NewEntry(p)});
        model.AddPlaylistFromList(name, rows);
    }
    // Makes (entry, list) current without playing anything.
    void place(int list, int entry)
    {
        const bool autoList = options().autoList;
        model.SelectPlaylist(list);
        model.setCurrentEntry(entry);
        options().autoList = autoList;
    }
    // Runs the event loop until cond holds (or 10 s pass).
    template <class F> bool waitFor(F cond)
    {
        QElapsedTimer t;
        t.start();
        while (!cond() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return cond();
    }

    QString dir;
    qint64 clockMs = 1'700'000'000'000;
    ScriptedDialogs dialogs;
    FakePlayer player;
    TPlaylistModel model{player};
};

} // namespace orva3::test
