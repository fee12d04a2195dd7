/*
 * Shows a compilation's folders as a popup tree, with each item holding its disc path. A
 * double-click passes that path to the callback and closes the popup, which then deletes itself.
 */
#include "burndialog.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace orva3::forms {

namespace {
constexpr int kPathRole = Qt::UserRole;
}

TBurnDialog::TBurnDialog(const burner::Compilation &compilation, std::function<void(const QString &)> chosen,
                         QWidget *parent)
    : QFrame(parent, Qt::Popup), m_chosen(std::move(chosen))
{
    setObjectName(QStringLiteral("BurnDialog"));
    // The popup frees itself on close, so the window that creates it keeps no pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::Box);
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(1, 1, 1, 1);
    l->addWidget(TreeView1);

    // Paths of the index in order: every parent comes before its children.
    QHash<const burner::TObjectItem *, QTreeWidgetItem *> items;
    for (const burner::FolderIndexEntry &e : compilation.folderIndex()) {
        const burner::TObjectItem *parentNode = e.folder->parent;
        // This relies on the index listing parents first. A parent not yet seen yields null, and
        // the folder becomes a top-level item.
        QTreeWidgetItem *parentItem = items.value(parentNode);
        auto *item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(TreeView1);
        item->setText(0, e.folder->name);
        item->setData(0, kPathRole, e.path);
        items.insert(e.folder, item);
        // The folder that is current in the compilation starts selected, so the tree opens at the
        // caller's place.
        if (e.folder == compilation.currentFolder())
            TreeView1->setCurrentItem(item);
    }
    TreeView1->expandAll();
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { choose(item->data(0, kPathRole).toString()); });
}

void TBurnDialog::choose(const QString &path)
{
    // Without a callback, a double-click only closes the tree.
    if (m_chosen)
        m_chosen(path);
    close();
}

} // namespace orva3::forms
