#pragma once
// Starting the player once per file without a pile-up. Each start gets its arguments as separate
// argv elements (no shell, no joining), so a path arrives exactly as it was selected.
//
// The starts run one after another, each waited for: a later start hands its line over to the
// running player and exits, and the hand-over queue keeps the lines in the order they were
// written, so the files arrive in selection order. When no player runs, the player is started
// first without a command line and waited for until its instance channel answers: had the first
// file's own start become the player, the lines handed over while its window is still being
// built would be queued ahead of that start's own line.

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>

namespace orva3::menu {

// The title the running player's instance channel is named after.
inline const QString kPlayerTitle = QStringLiteral("O.R.V.A. 3 PRO");

class PlayerStarter {
public:
    explicit PlayerStarter(QString executable) : m_executable(std::move(executable)) {}
    ~PlayerStarter(); // reaps the children that have ended by then

    // Starts the executable once per argument list, in order; returns how many starts were made.
    int startAll(const QList<QList<QByteArray>> &argumentLists);

    // Waiting limits: a messenger hands over within milliseconds; a player may show a first-run
    // box before it listens, but its channel comes up before that.
    static constexpr int kMessengerWaitMs = 10000;
    static constexpr int kPlayerWaitMs = 20000;

private:
    pid_t spawn(const QList<QByteArray> &arguments, bool detach);
    // Waits until pid ends or, when the channel did not answer before, until it answers.
    void waitFor(pid_t pid, bool channelAnsweredBefore, int limitMs);

    QString m_executable;
    QList<pid_t> m_running; // children left running (the player); reaped if they end before we do
};

} // namespace orva3::menu
