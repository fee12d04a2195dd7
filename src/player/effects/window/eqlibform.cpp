/*
 * A modal dialog that lists the preset library's entries and lets the user preview, delete, save
 * or abandon them. Clicking a row applies that entry's gains to the player at once and runs the
 * refresh callback. Cancel puts back the gains captured at construction. Apply writes the
 * remaining entries back to the library and keeps whatever was last previewed. m_entries and the
 * ListBox1 rows are kept index-aligned, so a row number addresses its entry in every handler.
 */
#include "player/effects/window/eqlibform.h"

#include "base/language.h"
#include "player/player.h"
#include "skins/engine/skinpalette.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace orva3::forms {

// m_remembered is copied from the player before any preview can change the gains, which is what
// lets Button1Click undo every preview.
TEQLib::TEQLib(TPlayer &player, std::function<void()> refresh, QWidget *parent)
    : QDialog(parent), m_player(player), m_refresh(std::move(refresh)), m_remembered(player.EqualizerGains())
{
    setObjectName(QStringLiteral("EQLib"));
    setWindowTitle(QStringLiteral("Библиотека"));
    setPalette(skins::skinPalette(skins::skinDataNear(parent), QApplication::palette()));
    resize(257, 223);
    auto *caption = new QLabel(QStringLiteral("Доступно:"), this);
    caption->setObjectName(QStringLiteral("Label1"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    Button2 = new QPushButton(QStringLiteral("Применить"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(QStringLiteral("Удалить"), this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button1 = new QPushButton(QStringLiteral("Отмена"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    buttons->addWidget(Button1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(ListBox1);
    layout->addLayout(buttons);

    // Rows are added in m_entries order, which keeps row i paired with m_entries[i].
    m_entries = presets::readLibrary(presets::seedLibrary());
    for (const presets::LibraryEntry &e : std::as_const(m_entries))
        ListBox1->addItem(e.name);
    // The signals are connected only after the list is filled, so filling it runs no handler.
    connect(ListBox1, &QListWidget::currentRowChanged, this, &TEQLib::ListBox1Click);
    connect(Button1, &QPushButton::clicked, this, &TEQLib::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TEQLib::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TEQLib::Button3Click);
    translateForm(this);
}

// An empty refresh callback is skipped, and the gains still reach the player.
void TEQLib::apply(const presets::Gains &gains)
{
    m_player.SetEqualizerGains(gains);
    if (m_refresh)
        m_refresh();
}

void TEQLib::ListBox1Click()
{
    // currentRow is -1 when no row is selected, for example after the last row is removed, so the
    // range check also covers that case.
    const int row = ListBox1->currentRow();
    if (row >= 0 && row < m_entries.size())
        apply(m_entries[row].gains); // a preview, heard at once
}

void TEQLib::Button1Click()
{
    apply(m_remembered);
    reject();
}

void TEQLib::Button2Click()
{
    // The whole of m_entries is written, so deletions last only through this button. No gains are
    // reapplied, so the last preview stays in force.
    presets::writeLibrary(presets::libraryPath(), m_entries); // nothing when read-only
    accept();
}

void TEQLib::Button3Click()
{
    const int row = ListBox1->currentRow();
    if (row < 0 || row >= m_entries.size())
        return;
    // The entry is removed before the row so both stay aligned. takeItem moves the current row,
    // and without the blocker the resulting currentRowChanged would preview a neighbouring entry.
    m_entries.removeAt(row);
    const QSignalBlocker quiet(ListBox1); // removing a line is no preview
    // takeItem hands the item back to the caller, so it is deleted here.
    delete ListBox1->takeItem(row);
}

} // namespace orva3::forms
