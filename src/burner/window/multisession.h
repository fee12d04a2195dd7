#pragma once
// "O.R.V.A. 3 MultiSession": the sessions of the disc in the chosen drive, one row each (number,
// start address, size); "Импортировать" takes the chosen row as the session the next write
// continues. The table is read on a thread of its own (the drive must be opened) and arrives
// queued.

#include "burner/compilation.h"
#include "burner/discbackend.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace orva3::forms {

class TMultiSession : public QDialog {
    Q_OBJECT
public:
    // Reads the sessions of the drive at address; imported runs after a row was taken.
    TMultiSession(burner::Compilation &compilation, const QString &address, std::function<void()> imported,
                  QWidget *parent = nullptr);

    // Shows a table (what the reader gives; tests call it directly).
    void showSessions(bool ok, const QList<burner::SessionEntry> &sessions, const QString &profileName);
    // "Импортировать" with the selected row.
    void Button1Click();
    bool loaded() const { return m_loaded; }

    QLabel *Label1;
    QTreeWidget *ListView1;
    QPushButton *Button1, *Button2;

private:
    burner::Compilation &m_compilation;
    std::function<void()> m_imported;
    QList<burner::SessionEntry> m_sessions;
    bool m_loaded = false;
};

// "mmm:ss:ff" of a start address (logical block, 150 sectors after the disc's zero).
QString sessionStartText(int lba);

} // namespace orva3::forms
