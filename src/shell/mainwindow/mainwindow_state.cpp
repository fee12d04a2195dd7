// Saving the window and player state: on close in its fixed order, and the periodic save. The
// keys are collected in one document and written in one atomic replace, so a crash half-way
// never leaves half a state behind; the file holds the same keys a key-by-key write would leave.
#include "mainwindow.h"

#include "base/language.h"
#include "base/settings.h"
#include "player/effects/builtinset.h"
#include "player/effects/window/equaform.h"
#include "player/player.h"
#include "player/presets/presets.h"
#include "player/vis/visualhost.h"
#include "playlist/medialib/window/medialibform.h"
#include "playlist/playlistmodel.h"
#include "playlist/window/playlistform.h"
#include "plugins/addon/addonhost.h"
#include "plugins/pluginregistries.h"
#include "shell/desktop/hotkeytable.h"
#include "shell/forms/mainform.h"
#include "skins/engine/controls/skinbutton.h"
#include "skins/engine/controls/skintrackbar.h"
#include "skins/engine/skinmanager.h"

#include <QAction>
#include <QSystemTrayIcon>

namespace orva3::shell {
namespace {
const QString kMain = QStringLiteral("MAIN");

class StateWriter {
public:
    explicit StateWriter(IniDocument &doc) : m_doc(doc) {}
    void put(const QString &key, const QString &value) { m_doc.setValue(kMain, key, value); }
    void put(const QString &key, int value) { put(key, QString::number(value)); }
    void put(const QString &key, bool value) { put(key, value ? QStringLiteral("1") : QStringLiteral("0")); }
    void put(const QString &key, double value) { put(key, ini::formatFloat(value)); }
    // A rolled-up window keeps its normal height: its roll state is saved beside, and the
    // caption strip's height would come back as the height it unrolls to.
    void bounds(const skins::TSkinnedForm *w, const QString &left, const QString &top, const QString &width,
                const QString &height)
    {
        put(left, w->x());
        put(top, w->y());
        put(width, w->width());
        put(height, w->skinForm()->isRolledUp() ? w->skinForm()->normalHeight() : w->height());
    }

private:
    IniDocument &m_doc;
};

bool rolledUp(const skins::TSkinnedForm *f)
{
    return f->skinForm()->isRolledUp();
}
} // namespace

void MainWindow::SaveOnClose()
{
    if (!Settings::writable())
        return;
    Settings &settings = Settings::instance();
    IniDocument doc = settings.load();
    StateWriter w(doc);
    const skins::TSkinManager &skin = skins::TSkinManager::instance();
    w.put(QStringLiteral("DARK"), skin.darkness());
    w.put(QStringLiteral("BRIG"), skin.brightness());
    w.put(keys::videoPlaylistShown.keyName(), settings.value(keys::videoPlaylistShown));
    w.put(QStringLiteral("PLSREstore"), m_playlist->restoreName());
    w.put(QStringLiteral("LASTDIR"), m_playlist->lastDir());
    w.put(QStringLiteral("AUDRestore"), m_playlist->restoreEntry());
    w.put(QStringLiteral("COLORTHEME"), skin.themeNumber());
    w.put(QStringLiteral("SKIN"), skin.appliedFile());
    w.put(QStringLiteral("SPEED"), m_form->Speed->value());
    w.put(QStringLiteral("BALANCE"), m_form->Balance->value());
    w.put(QStringLiteral("VOLUME"), m_form->Volumebar->value());
    w.put(QStringLiteral("PLAYER"), int(m_player->Mode()));
    w.put(QStringLiteral("URL"), m_lastUrl);
    // Visibility as it was before the program went to the tray, if it is there now.
    const bool inTray = !m_form->isVisible();
    w.put(QStringLiteral("PLSSHOW"), inTray ? m_trayMemory.playlist : m_plsForm->isVisible());
    w.put(QStringLiteral("MLSHOW"),
          inTray ? m_trayMemory.mediaLibrary : m_mediaLibForm && m_mediaLibForm->isVisible());
    w.put(QStringLiteral("EQUASHOW"),
          inTray ? m_trayMemory.equalizer : m_equaForm && m_equaForm->isVisible());
    w.put(QStringLiteral("LISTINDEX"), m_playlist->CurrentList());
    w.put(QStringLiteral("TrackIndex"), m_playlist->CurrentEntry());
    w.put(QStringLiteral("TIMEOUT"), options().timeout);
    w.put(QStringLiteral("BUFFER"), options().netBuffer);
    w.put(QStringLiteral("PLSROLL"), rolledUp(m_plsForm));
    w.bounds(m_plsForm, QStringLiteral("PLSLeft"), QStringLiteral("PLSTOP"), QStringLiteral("PLSWidth"),
             QStringLiteral("PLSHeight"));
    w.put(QStringLiteral("ROLL"), rolledUp(m_form));
    w.put(QStringLiteral("Left"), m_form->x());
    w.put(QStringLiteral("TOP"), m_form->y());
    w.put(QStringLiteral("Width"), m_form->width());
    w.put(QStringLiteral("Height"),
          m_form->skinForm()->isRolledUp() ? m_form->skinForm()->normalHeight() : m_form->height());
    w.put(QStringLiteral("VISINT"), m_visInterval);
    // A window never made this time keeps the place and state it had saved.
    if (m_mediaLibForm) {
        w.put(QStringLiteral("MediaLibFormROLL"), rolledUp(m_mediaLibForm));
        w.bounds(m_mediaLibForm, QStringLiteral("mLLeft"), QStringLiteral("mLTOP"), QStringLiteral("mLWidth"),
                 QStringLiteral("mLHeight"));
    }
    w.put(QStringLiteral("PROPORTIONAL"), m_proportional->isChecked());
    if (m_equaForm) {
        w.put(QStringLiteral("EQUAFormROLL"), rolledUp(m_equaForm));
        w.bounds(m_equaForm, QStringLiteral("EQUALeft"), QStringLiteral("EQUATOP"),
                 QStringLiteral("EQUAWidth"), QStringLiteral("EQUAHeight"));
    }
    w.put(QStringLiteral("RUNINTERVAL"), m_scrollInterval);
    w.put(QStringLiteral("VisIndex"), m_player->Vis().GetVisIndex());
    w.put(QStringLiteral("POS"), int(m_player->Position()));
    w.put(QStringLiteral("RANDOM"), m_playlist->randomOrder());
    w.put(QStringLiteral("Replay"), m_playlist->replay());
    if (m_hotkeys)
        m_hotkeys->SaveHotkeys(doc);
    if (!settings.save(doc))
        return; // any failure ends the sequence quietly
    presets::saveUserPreset(m_player->EqualizerGains());
    effects::SaveBuiltinSetState(effects::builtinSet(), settings);

    // Then the rest in its order.
    m_playlist->setScanAbort(true);
    m_player->Close();
    m_form->hide();
    for (QWidget *f : companions())
        f->hide();
    SaveOptions(settings, Language::current().fileName());
    m_tray->hide();
    m_playlist->SaveAllPlaylists();
    // Every plugin list, the visualisations' too, follows the registries' write-back rule.
    if (plugins::PluginListsWritable(settings.file()))
        m_player->Vis().SaveVisList(settings);
    plugins::pluginRegistries().StoreAll(settings);
    m_addons->FinalAll();
    m_counters.save();
}

void MainWindow::PeriodicSave()
{
    if (!Settings::writable())
        return;
    Settings &settings = Settings::instance();
    IniDocument doc = settings.load();
    StateWriter w(doc);
    w.put(QStringLiteral("PLSREstore"), m_playlist->restoreName());
    w.put(QStringLiteral("AUDRestore"), m_playlist->restoreEntry());
    w.put(QStringLiteral("COLORTHEME"), skins::TSkinManager::instance().themeNumber());
    w.put(QStringLiteral("RANDOM"), m_playlist->randomOrder());
    w.put(QStringLiteral("Replay"), m_playlist->replay());
    if (!settings.save(doc))
        return;
    presets::saveUserPreset(m_player->EqualizerGains());
    SaveOptions(settings, Language::current().fileName());
    m_playlist->SaveAllPlaylists();
    if (plugins::PluginListsWritable(settings.file()))
        m_player->Vis().SaveVisList(settings);
    m_counters.save();
}

} // namespace orva3::shell
