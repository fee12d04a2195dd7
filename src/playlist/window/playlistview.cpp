// The playlist window as a view over the playlist set: the list of the current playlist, the
// drop-down of names, the two labels, the mouse (double click, check marks, drag to swap) and
// dropped files.
#include "playlist/playlistmodel.h"
#include "playlist/window/playlistform.h"
#include "skins/engine/controls/skinlabel.h"
#include "skins/engine/controls/skinlists.h"
#include "skins/engine/skinmessages.h"

#include <QDesktopServices>
#include <QDropEvent>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace orva3::forms {

namespace {
// Shrinking the list by more rows than this rebuilds it: one reset is cheaper than many
// single-row removals.
constexpr int kRebuildThreshold = 256;

// A shared empty row set that stands in for the model's rows while no model is attached, so the
// sync methods read rows the same way in both cases; being static, the returned reference stays
// valid.
const TPlaylistRows &noRows()
{
    static const TPlaylistRows empty;
    return empty;
}

// Builds the item for a row appended past the rows already shown. Its check box mirrors the
// entry's Micro.Active, and row.entry must not be null because it is dereferenced here.
QListWidgetItem *newItem(const TPlaylistRow &row)
{
    auto *item = new QListWidgetItem(row.text);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(row.entry->Micro.Active ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Keeps only Shift and Ctrl, so a press with Alt alone counts as unmodified. The mouse handling
// uses the result to choose between a drag-swap and an extended selection.
Qt::KeyboardModifiers selectionModifiers(Qt::KeyboardModifiers mods)
{
    return mods & (Qt::ShiftModifier | Qt::ControlModifier);
}
} // namespace

// A click or double click on empty space gives an invalid index and is ignored. Check-box changes
// go to applyCheck, which ignores them while m_syncing is set.
void TPLSForm::bindSignals()
{
    connect(PlayList, &QListWidget::itemChanged, this, &TPLSForm::applyCheck);
    connect(PlayList, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            PlayListDblClick();
    });
    connect(PlayList, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            Q_EMIT fileInfoRefreshRequested(index.row());
    });
}

void TPLSForm::attachModel(TPlaylistModel &model)
{
    // Drops the old model's connections to this form first, so the earlier model can no longer
    // resync the list.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = &model;
    connect(&model, &TPlaylistModel::listsChanged, this, &TPLSForm::syncNames);
    connect(&model, &TPlaylistModel::currentListChanged, this,
            [this](int index) { PlayLists->setCurrentIndex(index < PlayLists->count() ? index : -1); });
    connect(&model, &TPlaylistModel::rowsChanged, this, &TPLSForm::syncRows);
    connect(&model, &TPlaylistModel::rowChanged, this, &TPLSForm::syncRow);
    connect(&model, &TPlaylistModel::rowSelected, this, &TPLSForm::showSelectedRow);
    connect(&model, &TPlaylistModel::infoPanelChanged, InfoPanel, &QLabel::setText);
    connect(&model, &TPlaylistModel::plsInfoChanged, PLSInfo, &QLabel::setText);
    // A written report opens in the desktop's browser.
    connect(&model, &TPlaylistModel::htmlReportWritten, this,
            [](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
    // The order matters: the names must be in the drop-down before its index is set, and the rows
    // are shown before the totals. With no current list (-1), ShowTotals is not called, so the
    // labels are reset here to empty and to zero time.
    syncNames();
    PlayLists->setCurrentIndex(model.CurrentList());
    syncRows();
    if (model.CurrentList() >= 0) {
        model.ShowTotals();
    } else {
        InfoPanel->setText(QString());
        PLSInfo->setText(QStringLiteral("00:00:00:00"));
    }
}

QList<int> TPLSForm::selectedRows() const
{
    QList<int> rows;
    // The selection model returns indexes in selection order, so they are sorted afterwards. The
    // list has one column, so each selected row appears once.
    const QModelIndexList indexes = PlayList->selectionModel()->selectedIndexes();
    rows.reserve(indexes.size());
    for (const QModelIndex &i : indexes)
        rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

QSet<int> TPLSForm::selectedSet() const
{
    const QList<int> rows = selectedRows();
    return QSet<int>(rows.begin(), rows.end());
}

int TPLSForm::comboIndex() const
{
    return PlayLists->currentIndex();
}

void TPLSForm::syncNames()
{
    const TPlaylistModel *m = m_model;
    const QStringList names = m ? m->playlistNames() : QStringList();
    // The index is read before clear(), which would reset it. Signals are blocked so that clearing
    // and refilling do not fire the drop-down's change handlers. Example: with 5 names shown and
    // index 2, five names after a rename keep index 2; four names count as fewer, so the index
    // moves to CurrentList().
    const int previous = PlayLists->currentIndex();
    const bool fewer = names.size() < PlayLists->count();
    PlayLists->blockSignals(true);
    PlayLists->clear();
    PlayLists->addItems(names);
    // A rename keeps the drop-down on the renamed list; after a deletion it goes back to the
    // current playlist.
    int index = fewer || previous < 0 || previous >= names.size() ? (m ? m->CurrentList() : -1) : previous;
    PlayLists->setCurrentIndex(index < names.size() ? index : -1);
    PlayLists->blockSignals(false);
}

void TPLSForm::showRow(int row, const TPlaylistRow &from)
{
    // The entry is always updated, but the text and the check are written to the item only when
    // they differ from the cache. Unchanged rows therefore cost no item calls. The row must
    // already exist both in m_shown and in the list.
    ShownRow &shown = m_shown[size_t(row)];
    shown.entry = from.entry.get();
    if (shown.text != from.text) {
        shown.text = from.text;
        PlayList->item(row)->setText(from.text);
    }
    if (shown.active != from.entry->Micro.Active) {
        shown.active = from.entry->Micro.Active;
        PlayList->item(row)->setCheckState(shown.active ? Qt::Checked : Qt::Unchecked);
    }
}

void TPLSForm::syncRows()
{
    const TPlaylistRows &rows = m_model ? m_model->rows() : noRows();
    const int n = int(rows.size());
    QItemSelectionModel *selection = PlayList->selectionModel();

    // What is selected, by entry, so the selection stays on its entries when rows move.
    QSet<const TMaxInfo *> selectedEntries;
    // Selected rows beyond m_shown have no known entry and are skipped.
    for (const QModelIndex &i : selection->selectedIndexes())
        if (i.row() < int(m_shown.size()))
            selectedEntries.insert(m_shown[size_t(i.row())].entry);
    const int currentRow = PlayList->currentRow();
    const TMaxInfo *currentEntry =
        currentRow >= 0 && currentRow < int(m_shown.size()) ? m_shown[size_t(currentRow)].entry : nullptr;

    // Set so that the itemChanged signals caused by writing check states are not taken by
    // applyCheck as the user's clicks.
    m_syncing = true;
    bool moved = false;
    // Example: 1000 rows shown and 500 in the model is 500 > 256, so the list is cleared and all
    // 500 rows are re-added. With 700 in the model, the last 300 rows are removed one by one
    // instead.
    if (PlayList->count() - n > kRebuildThreshold) {
        PlayList->clear();
        m_shown.clear();
        moved = true;
    }
    while (PlayList->count() > n) {
        delete PlayList->takeItem(PlayList->count() - 1);
        m_shown.pop_back();
        moved = true;
    }
    // Rows both had: updated with the model's signals held back, then repainted at once; one
    // change signal per row would cost more than the change itself on long lists.
    const int common = PlayList->count();
    {
        QAbstractItemModel *items = PlayList->model();
        // blockSignals returns the previous state, which is restored afterwards. The viewport
        // update below repaints what the blocked signals did not.
        const bool blocked = items->blockSignals(true);
        for (int i = 0; i < common; ++i) {
            // Only a changed entry at a row counts as a move; a change of text or check alone
            // leaves the selection as it is.
            moved = moved || m_shown[size_t(i)].entry != rows[i].entry.get();
            showRow(i, rows[i]);
        }
        items->blockSignals(blocked);
    }
    PlayList->viewport()->update();
    m_shown.reserve(size_t(n));
    for (int i = common; i < n; ++i) {
        PlayList->addItem(newItem(rows[i]));
        // Appended rows are cached with the same values the item got, so a later showRow compares
        // correctly.
        m_shown.push_back({rows[i].entry.get(), rows[i].text, rows[i].entry->Micro.Active});
    }

    if (moved) {
        QItemSelection keep;
        int currentIndex = -1;
        // The first row holding the old current entry becomes current again. Consecutive rows
        // whose entries were selected are merged into one range. Example: selected entries now at
        // rows 3, 4, 5 and 9 give the ranges 3–5 and 9–9.
        for (int i = 0; i < n; ++i) {
            if (m_shown[size_t(i)].entry == currentEntry && currentIndex < 0)
                currentIndex = i;
            if (selectedEntries.isEmpty() || !selectedEntries.contains(m_shown[size_t(i)].entry))
                continue;
            int last = i;
            while (last + 1 < n && selectedEntries.contains(m_shown[size_t(last + 1)].entry))
                ++last;
            keep.select(PlayList->model()->index(i, 0), PlayList->model()->index(last, 0));
            i = last;
        }
        // NoUpdate moves the current index without touching the selection. ClearAndSelect then
        // replaces the selection with the kept ranges; if nothing was selected, it empties the
        // selection.
        if (currentIndex >= 0)
            selection->setCurrentIndex(PlayList->model()->index(currentIndex, 0),
                                       QItemSelectionModel::NoUpdate);
        selection->select(keep, QItemSelectionModel::ClearAndSelect);
    }
    m_syncing = false;
}

void TPLSForm::syncRow(int row)
{
    const TPlaylistRows &rows = m_model ? m_model->rows() : noRows();
    // A row outside the model is ignored. If the view holds a different entry at this row, or does
    // not yet reach it, the whole list is resynced instead of the single row.
    if (row < 0 || row >= rows.size())
        return;
    if (row >= int(m_shown.size()) || m_shown[size_t(row)].entry != rows[row].entry.get()) {
        syncRows();
        return;
    }
    m_syncing = true;
    showRow(row, rows[row]);
    m_syncing = false;
}

void TPLSForm::showSelectedRow(int row)
{
    const TPlaylistRows &rows = m_model ? m_model->rows() : noRows();
    // Commands announce the row before they announce the new order; show the order first.
    if (int(m_shown.size()) != rows.size() ||
        (row >= 0 && row < rows.size() && m_shown[size_t(row)].entry != rows[row].entry.get()))
        syncRows();
    // A row of -1, or one past the list, means that nothing should be selected.
    if (row < 0 || row >= PlayList->count()) {
        PlayList->clearSelection();
        return;
    }
    const QModelIndex index = PlayList->model()->index(row, 0);
    PlayList->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    PlayList->scrollTo(index);
}

void TPLSForm::applyCheck(QListWidgetItem *item)
{
    // Ignored while syncing. SetActive is called only when the check really differs from the
    // entry, so the model's echo through rowChanged and showRow does not call it again.
    if (m_syncing || !m_model || !item)
        return;
    const int row = PlayList->row(item);
    if (row < 0 || row >= m_model->rowCount())
        return;
    const bool checked = item->checkState() == Qt::Checked;
    if (m_model->rows()[row].entry->Micro.Active != checked)
        m_model->SetActive({row}, checked);
}

void TPLSForm::dropPaths(const QStringList &paths)
{
    // A drop that held only non-local URLs arrives here with no paths and does nothing.
    if (m_model && !paths.isEmpty())
        m_model->DropFiles(paths);
}

bool TPLSForm::event(QEvent *event)
{
    // The scan message is consumed even when no model is attached.
    if (int(event->type()) == int(skins::eventTypeOf(kMsgScanPlaylist))) {
        if (m_model)
            m_model->StartScan();
        return true;
    }
    return skins::TSkinnedForm::event(event);
}

void TPLSForm::keyReleaseEvent(QKeyEvent *event)
{
    // letterKey maps a letter typed on another layout to its Latin key, so the letter shortcuts
    // also work on that layout.
    if (handleKey(letterKey(*event), event->modifiers()))
        event->accept();
    else
        skins::TSkinnedForm::keyReleaseEvent(event);
}

bool TPLSForm::eventFilter(QObject *watched, QEvent *event)
{
    // The form filters both the list and its viewport: keys arrive at the list, while mouse and
    // drop events arrive at the viewport.
    if (watched == PlayList) {
        if (event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            // Holding Shift switches the list to extended selection for keyboard range selection.
            // Releasing Shift goes back to single selection, and returning false lets the list
            // still see the key.
            if (k->key() == Qt::Key_Shift) {
                PlayList->setSelectionMode(QAbstractItemView::ExtendedSelection);
                return false;
            }
            // The window's keys act on release; their press must not reach the list (Ctrl+A
            // would select every row, Enter would activate).
            return wouldHandleKey(letterKey(*k), k->modifiers());
        }
        if (event->type() == QEvent::KeyRelease) {
            auto *k = static_cast<QKeyEvent *>(event);
            if (k->key() == Qt::Key_Shift) {
                PlayList->setSelectionMode(QAbstractItemView::SingleSelection);
                return false;
            }
            // The list's own non-letter keys are tried first, then the letter table.
            return handleListKey(letterKey(*k), k->modifiers());
        }
        return false;
    }
    // Events of any other watched object go to the base form.
    if (watched != PlayList->viewport())
        return skins::TSkinnedForm::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->button() != Qt::LeftButton)
            break;
        // Without Shift (or Ctrl) a press picks one row and may start a drag that swaps it with
        // the row it is released over; with them it extends the selection.
        if (selectionModifiers(m->modifiers())) {
            PlayList->setSelectionMode(QAbstractItemView::ExtendedSelection);
            m_pressedRow = -1;
        } else {
            PlayList->setSelectionMode(QAbstractItemView::SingleSelection);
            // The recorded row is -1 when the press lands on empty space, which rules out a swap.
            m_pressedRow = PlayList->indexAt(m->position().toPoint()).row();
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->button() != Qt::LeftButton)
            break;
        // std::exchange clears the pressed row, so a second release without a new press cannot
        // swap again.
        const int from = std::exchange(m_pressedRow, -1);
        const int to = PlayList->indexAt(m->position().toPoint()).row();
        // Example: a press on row 2 and an unmodified release over row 7 call SwapRows(2, 7) and
        // select row 7. A release on the same row is a plain click.
        if (m_model && from >= 0 && to >= 0 && from != to && !selectionModifiers(m->modifiers())) {
            m_model->SwapRows(from, to);
            // The dragged entry stays selected at its new place.
            PlayList->selectionModel()->setCurrentIndex(PlayList->model()->index(to, 0),
                                                        QItemSelectionModel::ClearAndSelect);
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *d = static_cast<QDropEvent *>(event);
        // Only drags that carry URLs are accepted, so that their drop reaches the Drop case.
        if (!d->mimeData()->hasUrls())
            break;
        d->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *d = static_cast<QDropEvent *>(event);
        if (!d->mimeData()->hasUrls())
            break;
        QStringList paths;
        // Non-local URLs are skipped.
        for (const QUrl &url : d->mimeData()->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
        d->acceptProposedAction();
        // The drop's source waits for this event to return: questions (a new playlist's name)
        // are asked after it.
        QMetaObject::invokeMethod(
            this, [this, paths] { dropPaths(paths); }, Qt::QueuedConnection);
        return true;
    }
    default:
        break;
    }
    return false;
}

} // namespace orva3::forms
