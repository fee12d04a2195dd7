#pragma once
// The preset library window ("Библиотека"): the presets of EQLib.ini, each previewed on a click
// (heard at once), "Удалить" removes a line from the list, "Применить" rewrites the library and
// keeps the last preview, "Отмена" brings back the gains in force when the window opened. It
// exists only while it is shown (modal).

#include "player/presets/presets.h"

#include <QDialog>

#include <functional>

class QListWidget;
class QPushButton;

namespace orva3 {
class TPlayer;
}

namespace orva3::forms {

class TEQLib : public QDialog {
    Q_OBJECT
public:
    // refresh runs after every change of the gains (the equalizer window's RefreshSliders).
    TEQLib(TPlayer &player, std::function<void()> refresh, QWidget *parent = nullptr);

    QListWidget *ListBox1;
    QPushButton *Button1, *Button2, *Button3; // "Отмена", "Применить", "Удалить"

public Q_SLOTS:
    void ListBox1Click();
    void Button1Click();
    void Button2Click();
    void Button3Click();

private:
    void apply(const presets::Gains &gains);

    TPlayer &m_player;
    std::function<void()> m_refresh;
    presets::Gains m_remembered{}; // the gains in force when the window opened
    QList<presets::LibraryEntry> m_entries;
};

} // namespace orva3::forms
