#pragma once
// Where file and folder dialogs open. A dialog opens in the folder its caller asks for when that
// is a real choice; otherwise where the user last went in a dialog of the same purpose during
// this run, and at first in the user's music folder (or home). The program's working folder is
// where it happened to be started, not a choice: it counts as no request.

#include <QString>

namespace orva3 {

// purpose: what the dialog is for (its kind, caption and filters); requested: the caller's folder.
QString dialogStartFolder(const QString &purpose, const QString &requested);
// The user chose chosen (a file, or a folder when isFolder): its folder is where the next dialog
// of that purpose opens.
void rememberDialogFolder(const QString &purpose, const QString &chosen, bool isFolder);
// Forgets every remembered folder (tests).
void forgetDialogFolders();

} // namespace orva3
