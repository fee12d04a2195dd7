#pragma once
// The settings of one encoder of the video utilities (the "..." beside each encoder list): one
// row per option the encoder's tables describe, named values as a list, numbers checked against
// their range. What differs from the encoder's own default is what a compression passes on.
//
// User-interface thread only.
#include "audio/media_backend.h"

#include <QDialog>

class QWidget;

namespace orva3::forms {

class EncoderSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // `current`: the settings chosen before (shown instead of the defaults).
    EncoderSettingsDialog(const QString &encoder, const QList<audio::EncoderOption> &options,
                          const audio::EncoderSettings &current, QWidget *parent = nullptr);

    // The values that differ from the defaults, in the options' order.
    audio::EncoderSettings settings() const;
    // The editor of one option (objectName = the option's name).
    QWidget *editor(const QString &option) const;

    void accept() override; // refused while a number is out of its range

private:
    QString valueOf(int row) const;
    bool valid(int row) const;

    QList<audio::EncoderOption> m_options;
    QList<QWidget *> m_editors;
};

} // namespace orva3::forms
