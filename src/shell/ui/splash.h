#pragma once
// The start-up splash: a 200 × 200 borderless window on top, centred, with rounded corners,
// a picture and the label "BETA". It fades in and frees itself when closed.

#include <QPointer>
#include <QWidget>

namespace orva3::shell {

class TLogon : public QWidget {
    Q_OBJECT
public:
    explicit TLogon(QWidget *parent = nullptr);

    // Shows the window and raises its opacity 1/255 … 255/255, letting pending events run after
    // each step.
    void fadeIn();

    // The one splash of the process; cleared when it frees itself.
    static QPointer<TLogon> &current();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orva3::shell
