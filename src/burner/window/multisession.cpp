/*
 * Shows the sessions of a disc and lets the user pick the one the next write continues. The
 * constructor builds the dialog and, when given a drive address, reads the session table on a
 * detached thread and posts the result back to the application's thread. There showSessions fills
 * the list view and m_sessions in step. Button1Click maps the selected row back to its entry, adds
 * up the sizes up to it, hands that to the compilation, then runs the imported callback.
 */
#include "multisession.h"

#include "base/language.h"
#include "burner/discburner.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <thread>

namespace orva3::forms {

QString sessionStartText(int lba)
{
    // Adds the 150-sector offset and splits the total at 75 sectors per second and 60 seconds per
    // minute. For example, lba 0 becomes 150 sectors and "000:02:00", while lba 4350 becomes 4500
    // sectors and "001:00:00". A negative lba counts as 0.
    const int sectors = std::max(lba, 0) + 150;
    return QString::asprintf("%03d:%02d:%02d", sectors / (60 * 75), sectors / 75 % 60, sectors % 75);
}

TMultiSession::TMultiSession(burner::Compilation &compilation, const QString &address,
                             std::function<void()> imported, QWidget *parent)
    : QDialog(parent), m_compilation(compilation), m_imported(std::move(imported))
{
    setObjectName(QStringLiteral("MultiSession"));
    setWindowTitle(QStringLiteral("O.R.V.A. 3 MultiSession"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    // The columns are, in order, the session number, the start address and the size, matching what
    // showSessions writes into columns 0, 1 and 2.
    ListView1->setHeaderLabels({Msg(157), Msg(159), Msg(158)});
    Button1 = new QPushButton(QStringLiteral("Импортировать"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // The import button stays off until a row is selected; see the selection handler below.
    Button1->setEnabled(false);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *l = new QVBoxLayout(this);
    l->addWidget(Label1);
    l->addWidget(ListView1);
    l->addLayout(buttons);
    resize(420, 300);
    translateForm(this);
    connect(Button1, &QPushButton::clicked, this, &TMultiSession::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListView1, &QTreeWidget::itemSelectionChanged, this,
            [this] { Button1->setEnabled(!ListView1->selectedItems().isEmpty()); });

    // With no address, nothing is read: the list stays empty and loaded() stays false.
    if (address.isEmpty())
        return;
    // The dialog may close before the read ends. The guard turns null then, so the late result is
    // dropped instead of reaching a deleted dialog.
    QPointer<TMultiSession> guard(this);
    // The thread copies only the guard and the address, never this, so nothing it holds depends on
    // the dialog staying alive.
    std::thread([guard, address] {
        bool ok = false;
        QString profile;
        const QList<burner::SessionEntry> rows = burner::DiscBurner::readSessions(address, &ok, &profile);
        // The result is queued to qApp, so showSessions runs on the application's thread, where
        // the widgets live.
        QMetaObject::invokeMethod(
            qApp,
            [guard, ok, rows, profile] {
                if (guard)
                    guard->showSessions(ok, rows, profile);
            },
            Qt::QueuedConnection);
    }).detach();
}

void TMultiSession::showSessions(bool ok, const QList<burner::SessionEntry> &sessions,
                                 const QString &profileName)
{
    // The flag is set on failure too: it means an answer arrived, not that it succeeded.
    m_loaded = true;
    ListView1->clear();
    m_sessions.clear();
    if (!ok) {
        Label1->setText(Msg(72));
        return;
    }
    Label1->setText(profileName);
    for (const burner::SessionEntry &s : sessions) {
        // Rows are appended to the view and to m_sessions together, so a top-level row's index is
        // also its index in m_sessions.
        if (s.startLba < 0)
            continue; // no known start: no row
        auto *row = new QTreeWidgetItem(ListView1);
        row->setText(0, QString::asprintf("%03d", s.number));
        if (s.sizeBytes >= 0) {
            row->setText(1, sessionStartText(s.startLba));
            row->setText(2, QString::number(s.sizeBytes));
        } else {
            row->setText(1, sessionStartText(s.startLba) + QStringLiteral("  ???? MB"));
        }
        m_sessions << s;
    }
}

void TMultiSession::Button1Click()
{
    QTreeWidgetItem *row = ListView1->currentItem();
    if (!row)
        return;
    const int index = ListView1->indexOfTopLevelItem(row);
    // Guards against a current item that is no longer one of the rows from showSessions.
    if (index < 0 || index >= m_sessions.size())
        return;
    // The sessions up to the chosen one are what the disc holds before the new one.
    uint64_t size = 0;
    // Negative sizes count as 0. For example, sizes 1000, -1 and 500 with the third row chosen
    // give 1500.
    for (int i = 0; i <= index; ++i)
        size += uint64_t(std::max<int64_t>(m_sessions[i].sizeBytes, 0));
    m_compilation.importSession(m_sessions[index].number - 1, size, row->text(0));
    // The callback runs before accept, while the dialog is still open.
    if (m_imported)
        m_imported();
    accept();
}

} // namespace orva3::forms
