#pragma once
// The menus of the Linux file managers that registration writes: a KDE service menu, one Nemo
// action per command and a nautilus-python extension. Each entry runs the helper
// "orva3-menu <verb> FILES…", which applies the per-file test and starts the player.

#include "menu/contextmenu.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace orva3::menu {

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
QString dataHome();

// Where each file goes, under dataHome().
QString serviceMenuPath();          // kio/servicemenus/orva3.desktop
QString nemoActionPath(int offset); // nemo/actions/orva3-<verb>.nemo_action
QString nautilusExtensionPath();    // nautilus-python/extensions/orva3_menu.py
QStringList menuFilePaths();        // all of them

// The helper beside this library (a build tree) or in ../../bin (an installation); "" if none.
QString findHelper();

// The files' contents for the helper at helperPath and the given texts.
QByteArray serviceMenu(const QString &helperPath, const MenuTexts &texts);
QByteArray nemoAction(const QString &helperPath, const MenuTexts &texts, int offset);
QByteArray nautilusExtension(const QString &helperPath, const MenuTexts &texts);

// Writes every file (atomically, folders created); on a failure removes what it wrote.
bool registerMenus(const QString &helperPath, const MenuTexts &texts);
// Removes exactly those files (and the extension's compiled copies); true when none is left.
bool unregisterMenus();
// True when every file is in place.
bool menusRegistered();

} // namespace orva3::menu
