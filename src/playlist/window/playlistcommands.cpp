// The playlist window's commands: every menu item and button, the two finds and copying every
// file to one folder.
#include "base/dialogs.h"
#include "base/language.h"
#include "playlist/names.h"
#include "playlist/playlistmodel.h"
#include "playlist/wildcard.h"
#include "playlist/window/playlistform.h"
#include "skins/engine/controls/skinlists.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace orva3::forms {

namespace {
// Lets the UI repaint and take input between copies; any handler may run here, including one that
// destroys this window.
void pumpEvents()
{
    QCoreApplication::processEvents();
}

// Copies a file over any file at target. A failure is ignored by the caller.
bool copyFile(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::copy_file(std::filesystem::path(QFile::encodeName(from).toStdString()),
                               std::filesystem::path(QFile::encodeName(to).toStdString()),
                               std::filesystem::copy_options::overwrite_existing, error);
    // With an error_code argument copy_file reports failures there instead of throwing.
    return !error;
}
} // namespace

// ---------------------------------------------------------------- add

void TPLSForm::N1Click()
{
    // Most commands do nothing while no model is set; those that only emit a signal or hide the
    // window do not check.
    if (m_model)
        m_model->AddFilesFromDialog();
}

void TPLSForm::N2Click()
{
    // m_busy refuses adding a folder while the copy loop of N14Click is still pumping events.
    if (!m_model || m_busy || !m_model->EnsurePlaylist(true))
        return;
    m_model->AddFolder(true, m_model->lastDir());
}

void TPLSForm::N3Click()
{
    if (m_model)
        m_model->OpenPlaylistFilesFromDialog();
}

void TPLSForm::Inet1Click()
{
    Q_EMIT internetRadioRequested();
}

// ---------------------------------------------------------------- remove

void TPLSForm::N6Click()
{
    if (m_model)
        m_model->RemoveRows(TPlaylistModel::RemoveKind::Selected, selectedSet());
}

void TPLSForm::N8Click()
{
    if (m_model)
        m_model->RemoveRows(TPlaylistModel::RemoveKind::Unselected, selectedSet());
}

void TPLSForm::N7Click()
{
    if (m_model)
        m_model->ClearPlaylist();
}

void TPLSForm::N10Click()
{
    // The model finds missing, disabled and repeated rows itself, so no selection is passed.
    if (m_model)
        m_model->RemoveRows(TPlaylistModel::RemoveKind::Missing);
}

void TPLSForm::N12Click()
{
    if (m_model)
        m_model->RemoveRows(TPlaylistModel::RemoveKind::Disabled);
}

void TPLSForm::N60Click()
{
    if (m_model)
        m_model->RemoveRows(TPlaylistModel::RemoveKind::Repeated);
}

void TPLSForm::N11Click()
{
    if (m_model)
        m_model->RemoveRows(TPlaylistModel::RemoveKind::SelectedFromDisk, selectedSet());
}

// ---------------------------------------------------------------- misc

void TPLSForm::N13Click()
{
    const int row = PlayList->currentRow();
    // The row must also exist in the model, not only in the list widget; -1 means no current row.
    if (m_model && row >= 0 && row < m_model->rowCount())
        Q_EMIT fileInfoRequested(row);
}

void TPLSForm::N16Click()
{
    if (m_model)
        m_model->ShowCurrent();
}

void TPLSForm::N17Click()
{
    if (m_model)
        m_model->postScan();
}

void TPLSForm::N14Click()
{
    if (!m_model || m_busy)
        return;
    QString folder = dialogs().chooseFolder(Msg(3, QStringLiteral("Выбери папку")), QDir::currentPath());
    if (folder.isEmpty())
        return;
    // A trailing slash lets the target be built by plain concatenation: "/music" + "a.mp3" would
    // otherwise give "/musica.mp3".
    if (!folder.endsWith(u'/'))
        folder += u'/';
    // The names as they are now: pumping events below lets the user edit the playlist.
    QStringList files;
    for (const TPlaylistRow &row : m_model->rows())
        files << row.entry->Micro.FileName;

    // Starts by asking; No to All switches to Skip and Yes to All to Overwrite, and that answer
    // then holds for every later existing target.
    enum class Existing { Ask, Overwrite, Skip } existing = Existing::Ask;
    m_busy = true;
    // The guard turns null if the window is destroyed during pumpEvents, after which no member may
    // be touched.
    QPointer<TPLSForm> self(this);
    for (const QString &file : files) {
        const QString name = FileNamePart(file);
        // Addresses have no file to copy; a file that vanished meanwhile is passed over.
        if (name.isEmpty() || IsInternetAddress(file) || !RegularFileExists(file))
            continue;
        const QString target = folder + name;
        const QFileInfo targetInfo(target);
        // Only an existing target needs the same-file check and the overwrite question.
        if (targetInfo.exists()) {
            // Copying a file over itself would destroy it.
            if (targetInfo.canonicalFilePath() == QFileInfo(file).canonicalFilePath())
                continue;
            if (existing == Existing::Skip)
                continue;
            if (existing == Existing::Ask) {
                const DialogButton answer = dialogs().message(
                    Msg(22, QStringLiteral("Файл")) + u' ' + target +
                        Msg(23, QStringLiteral("существует заменить?")),
                    QString(),
                    DialogButton::Yes | DialogButton::No | DialogButton::NoToAll | DialogButton::YesToAll,
                    DialogIcon::Warning);
                if (answer == DialogButton::NoToAll)
                    existing = Existing::Skip;
                else if (answer == DialogButton::YesToAll)
                    existing = Existing::Overwrite;
                // Plain No, No to All, and any other answer such as closing the question leave
                // this file uncopied.
                if (answer != DialogButton::Yes && answer != DialogButton::YesToAll)
                    continue;
            }
        }
        // A failed copy is not reported; the loop goes on with the next file.
        copyFile(file, target);
        pumpEvents();
        // The window is gone, so m_busy is left as it is and nothing more is done.
        if (!self)
            return;
    }
    // Cleared only after the whole loop, so the folder and copy commands stay refused until every
    // file was handled.
    m_busy = false;
}

void TPLSForm::HTML1Click()
{
    if (m_model)
        m_model->HtmlReportFromDialog();
}

// ---------------------------------------------------------------- order

void TPLSForm::N20Click()
{
    const QObject *from = sender();
    // Sort items carry their key in the Tag property set in buildMenus (1 to 4); with no sender
    // the key is 0.
    sortBy(from ? from->property("Tag").toInt() : 0);
}

void TPLSForm::sortBy(int tag)
{
    if (m_model)
        m_model->Sort(tag);
}

void TPLSForm::N24Click()
{
    if (m_model)
        m_model->Reverse();
}

void TPLSForm::N26Click()
{
    if (m_model)
        m_model->Shuffle();
}

// ---------------------------------------------------------------- playlists

void TPLSForm::N27Click()
{
    if (m_model)
        PlayLists->setCurrentIndex(m_model->CurrentList());
}

void TPLSForm::N29Click()
{
    if (m_model)
        m_model->CreatePlaylist(TimeName(m_model->currentTime()), true);
}

void TPLSForm::N31Click()
{
    if (m_model)
        m_model->SavePlaylistFromDialog(comboIndex());
}

void TPLSForm::N32Click()
{
    if (m_model)
        m_model->DeletePlaylist(comboIndex());
}

void TPLSForm::N33Click()
{
    if (m_model)
        m_model->RenamePlaylist(comboIndex(), true);
}

void TPLSForm::nextlistClick()
{
    if (m_model)
        m_model->NextPlaylist();
}

void TPLSForm::PrevlistClick()
{
    if (m_model)
        m_model->PrevPlaylist();
}

void TPLSForm::okbtnClick()
{
    // A negative combo index, meaning no choice, selects nothing.
    if (m_model && comboIndex() >= 0)
        m_model->SelectPlaylist(comboIndex());
}

// ---------------------------------------------------------------- find

void TPLSForm::N43Click()
{
    find(false);
}

void TPLSForm::FindThis()
{
    find(true);
}

void TPLSForm::find(bool byFileName)
{
    if (!m_model)
        return;
    // Cancelling gives no value and ends without the final message; an empty pattern matches only
    // empty text.
    const std::optional<QString> pattern =
        dialogs().input(Msg(27, QStringLiteral("Поиск трека")),
                        Msg(28, QStringLiteral("Что ищем? (* - неизвестная часть фразы)")), QString());
    if (!pattern)
        return;
    // The rows as they are now; the questions below run their own event loops.
    const TPlaylistRows rows = m_model->rows();
    for (int i = 0; i < rows.size(); ++i) {
        // The pattern must cover the whole text, so a file search needs "*song*" or "*.mp3", since
        // it matches the full path and not just the name.
        const QString text = byFileName ? rows[i].entry->Micro.FileName : rows[i].text;
        if (!WildcardMatch(text, *pattern))
            continue;
        const QString found = byFileName ? Msg(30, QStringLiteral("Найден трек: \"")) + text +
                                               Msg(29, QStringLiteral("\". Закончить поиск?"))
                                         : Msg(30, QStringLiteral("Найден трек:")) + text +
                                               Msg(29, QStringLiteral(". Закончить поиск?"));
        // Answering No, or closing the question, goes on to the next match; only Yes ends the
        // search.
        if (dialogs().message(found, QString(), DialogButton::Yes | DialogButton::No,
                              DialogIcon::Information) != DialogButton::Yes)
            continue;
        // The model is checked again after the first question, which ran its own event loop.
        if (m_model && dialogs().message(Msg(31, QStringLiteral("Воспроизвести его?")), QString(),
                                         DialogButton::Yes | DialogButton::No,
                                         DialogIcon::Question) == DialogButton::Yes) {
            // The entry's row now (edits may have moved it meanwhile).
            const TPlaylistRows &now = m_model->rows();
            // Tries the old index first, then scans for the same entry: if a row above was removed
            // meanwhile, an entry once at 5 is found at 4; an entry no longer present leaves -1
            // and nothing plays.
            int row = i < now.size() && now[i].entry == rows[i].entry ? i : -1;
            for (int j = 0; row < 0 && j < now.size(); ++j)
                if (now[j].entry == rows[i].entry)
                    row = j;
            if (row >= 0)
                m_model->PlayEntry(row);
        }
        // After a Yes the search stops whether or not the track was played.
        break;
    }
    // Shown both when the rows run out and after a match ended the search.
    dialogs().message(Msg(32, QStringLiteral("Поиск завершен")), QString(), DialogButton::Ok,
                      DialogIcon::Information);
}

// ---------------------------------------------------------------- list

void TPLSForm::PlayListDblClick()
{
    const int row = PlayList->currentRow();
    // -1 means no current row, and nothing plays.
    if (m_model && row >= 0)
        m_model->PlayEntry(row);
}

void TPLSForm::N110Click()
{
    Q_EMIT nextTrackRequested(false);
}

void TPLSForm::N111Click()
{
    Q_EMIT nextTrackRequested(true);
}

void TPLSForm::N101Click()
{
    if (m_model)
        m_model->JumpTen(false);
}

void TPLSForm::N102Click()
{
    if (m_model)
        m_model->JumpTen(true);
}

void TPLSForm::N64Click()
{
    if (m_model)
        m_model->PlayLast();
}

void TPLSForm::N65Click()
{
    if (m_model)
        m_model->PlayFirst();
}

void TPLSForm::N45Click()
{
    if (!m_model)
        return;
    const TPlaylistRows &rows = m_model->rows();
    QStringList files;
    for (int row : selectedRows()) {
        // Selected indices past the model's rows are skipped.
        if (row >= rows.size())
            continue;
        // The next scan reads the edited tags.
        rows[row].entry->InfoRead = false;
        files << rows[row].entry->Micro.FileName;
    }
    // No request is made when no selected row was in the model.
    if (!files.isEmpty())
        Q_EMIT tagEditorRequested(files);
}

void TPLSForm::c1Click()
{
    if (m_model)
        m_model->PlayPreviousPlaylist();
}

void TPLSForm::N36Click()
{
    if (m_model)
        m_model->SetActive(selectedSet(), false);
}

void TPLSForm::N37Click()
{
    if (m_model)
        m_model->SetActive(selectedSet(), true);
}

// ---------------------------------------------------------------- window menu

void TPLSForm::N56Click()
{
    Q_EMIT optionsRequested(2);
}

void TPLSForm::N58Click()
{
    // Only hides; the window and its playlists stay.
    hide();
}

} // namespace orva3::forms
