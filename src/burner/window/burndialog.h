#pragma once
// The drop-down tree of a compilation's folders under the path field: a double-click on a
// folder makes it current (through the callback) and closes the tree.

#include "burner/compilation.h"

#include <QFrame>

#include <functional>

class QTreeWidget;

namespace orva3::forms {

class TBurnDialog : public QFrame {
    Q_OBJECT
public:
    // Fills the tree from the folder index; chosen gets the disc path ("CD:\Music\").
    TBurnDialog(const burner::Compilation &compilation, std::function<void(const QString &)> chosen,
                QWidget *parent = nullptr);

    QTreeWidget *TreeView1;

    // What a double-click on the item does.
    void choose(const QString &path);

private:
    std::function<void(const QString &)> m_chosen;
};

} // namespace orva3::forms
