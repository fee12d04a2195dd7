#pragma once
// The options dialog's ReplayGain group: the mode, the pre-amplifier, the gain of files without
// ReplayGain data and clipping prevention. It reads and writes the settings file's keys itself;
// the player follows the keys (the open file and the next ones).

#include <QGroupBox>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;

namespace orva3::forms {

class ReplayGainGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit ReplayGainGroup(QWidget *parent = nullptr);

    // The controls from the settings file (the list entries in the language in use).
    void fill();
    // The controls into the settings file.
    void apply();

    QComboBox *RGMode;
    QDoubleSpinBox *RGPreamp, *RGNoData;
    QCheckBox *RGNoClip;
};

} // namespace orva3::forms
