/*
 * Builds the four skinned windows and places them from the MAIN section of the settings. Each
 * window first gets a default spot relative to the one placed before it, and then
 * placeFromSettings overrides any bound that has a saved key. So a window with no saved bounds
 * still follows a main window that was restored from the settings. An event filter on the main
 * window turns its close into the mainWindowClosed signal. The host connects that signal to
 * quitting.
 */
#include "playerwindows.h"

#include "base/inifile.h"
#include "shell/forms/equaform.h"
#include "shell/forms/mainform.h"
#include "shell/forms/medialibform.h"
#include "playlist/window/playlistform.h"
#include "skins/engine/skinmanager.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace orva3::shell {
namespace {
const QString kMain = QStringLiteral("MAIN");

// Bounds from the settings; a key that is missing keeps the window's own value.
void placeFromSettings(QWidget *w, const IniFile &s, const QString &left, const QString &top,
                       const QString &width, const QString &height)
{
    // A key that is missing falls back to the current geometry, so the default position set before
    // the call survives.
    const QRect own = w->geometry();
    w->resize(s.readInteger(kMain, width, own.width()), s.readInteger(kMain, height, own.height()));
    w->move(s.readInteger(kMain, left, own.x()), s.readInteger(kMain, top, own.y()));
}
} // namespace

PlayerWindows::PlayerWindows(const IniFile &settings, QObject *parent) : QObject(parent)
{
    // The skin is started before any form is created.
    skins::StartUpSkin(settings);

    m_main = std::make_unique<forms::TQELMForm>();
    m_main->installEventFilter(this);
    // A first start has no saved place: centre the main window with its windows below it.
    QPoint origin(40, 40);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        origin = screen->availableGeometry().center() - QPoint(m_main->width() / 2, 220);
    m_main->move(origin);
    placeFromSettings(m_main.get(), settings, QStringLiteral("Left"), QStringLiteral("TOP"),
                      QStringLiteral("Width"), QStringLiteral("Height"));

    m_mediaLibrary = std::make_unique<forms::TMediaLibForm>();
    // topRight() is left + width − 1, so adding 12 leaves an 11 px gap to the right of the main
    // window.
    m_mediaLibrary->move(m_main->geometry().topRight() + QPoint(12, 0));
    placeFromSettings(m_mediaLibrary.get(), settings, QStringLiteral("mLLeft"), QStringLiteral("mLTOP"),
                      QStringLiteral("mLWidth"), QStringLiteral("mLHeight"));

    m_playlist = std::make_unique<forms::TPLSForm>();
    // bottomLeft() is top + height − 1, so adding 1 puts the playlist flush under the main
    // window's last row.
    m_playlist->move(m_main->geometry().bottomLeft() + QPoint(0, 1));
    placeFromSettings(m_playlist.get(), settings, QStringLiteral("PLSLeft"), QStringLiteral("PLSTOP"),
                      QStringLiteral("PLSWidth"), QStringLiteral("PLSHeight"));

    m_equalizer = std::make_unique<forms::TEQUAForm>();
    m_equalizer->move(m_playlist->geometry().bottomLeft() + QPoint(0, 1));
    placeFromSettings(m_equalizer.get(), settings, QStringLiteral("EQUALeft"), QStringLiteral("EQUATOP"),
                      QStringLiteral("EQUAWidth"), QStringLiteral("EQUAHeight"));

    // The colour theme is restored only after all four forms exist and before any of them is
    // shown.
    skins::RestoreColourTheme(settings);

    m_main->show();
    // By default only the playlist joins the main window; the media library and the equalizer stay
    // hidden unless the settings say otherwise.
    if (settings.readBool(kMain, QStringLiteral("MLSHOW"), false))
        m_mediaLibrary->show();
    if (settings.readBool(kMain, QStringLiteral("PLSSHOW"), true))
        m_playlist->show();
    if (settings.readBool(kMain, QStringLiteral("EQUASHOW"), false))
        m_equalizer->show();
}

// Defined here rather than in the header, because the forms are only forward-declared there and
// unique_ptr needs the complete types to delete them.
PlayerWindows::~PlayerWindows() = default;

bool PlayerWindows::eventFilter(QObject *watched, QEvent *event)
{
    // The close event is not consumed: the base filter returns false, so the main window still
    // receives its close.
    if (watched == m_main.get() && event->type() == QEvent::Close)
        Q_EMIT mainWindowClosed();
    return QObject::eventFilter(watched, event);
}

} // namespace orva3::shell
