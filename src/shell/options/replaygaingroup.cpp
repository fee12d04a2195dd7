/*
 * Builds the ReplayGain group's form (a mode list, two decibel boxes and a clipping check box) and
 * moves values between it and the settings file. The constructor only lays out the controls with
 * untranslated text. fill reads one config, retranslates the mode list and sets every control.
 * apply reads the controls back and writes one config.
 */
#include "shell/options/replaygaingroup.h"

#include "base/language.h"
#include "base/settings.h"
#include "player/replaygainsettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>

#include <algorithm>

namespace orva3::forms {

namespace {

// fill and apply both use the list index as the ReplayGainMode value, so this order must match the
// mode values.
const QStringList kModes = {QStringLiteral("Выключено"), QStringLiteral("По трекам"),
                            QStringLiteral("По альбомам")};

// Each decibel box is limited to ReplayGainConfig's range, so a stored value outside it is clamped
// when fill sets it.
QDoubleSpinBox *decibels(const char *name)
{
    auto *box = new QDoubleSpinBox;
    box->setObjectName(QLatin1String(name));
    box->setRange(ReplayGainConfig::kMinDb, ReplayGainConfig::kMaxDb);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    return box;
}

QLabel *caption(const char *name, const char *text)
{
    auto *label = new QLabel(QString::fromUtf8(text));
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

ReplayGainGroup::ReplayGainGroup(QWidget *parent) : QGroupBox(QStringLiteral(" ReplayGain "), parent)
{
    setObjectName(QStringLiteral("ReplayGainGroup"));
    auto *form = new QFormLayout(this);
    RGMode = new QComboBox;
    RGMode->setObjectName(QStringLiteral("RGMode"));
    RGMode->addItems(kModes);
    RGPreamp = decibels("RGPreamp");
    RGNoData = decibels("RGNoData");
    RGNoClip = new QCheckBox(QStringLiteral("Не допускать перегрузки по пиковому уровню"));
    RGNoClip->setObjectName(QStringLiteral("RGNoClip"));
    form->addRow(caption("RGModeLabel", "Выравнивание громкости:"), RGMode);
    form->addRow(caption("RGPreampLabel", "Предусиление:"), RGPreamp);
    form->addRow(caption("RGNoDataLabel", "Файлы без данных ReplayGain:"), RGNoData);
    form->addRow(RGNoClip);
}

void ReplayGainGroup::fill()
{
    const ReplayGainConfig config = readReplayGainConfig(Settings::instance());
    // Clearing before adding keeps the list at three entries when fill runs again after a
    // translation. The index is set afterwards because clearing resets it.
    RGMode->clear();
    RGMode->addItems(translateItems(QStringLiteral("OptionForm"), RGMode->objectName(), kModes));
    RGMode->setCurrentIndex(int(config.mode));
    const QString db = Msg(660, QStringLiteral(" дБ"));
    RGPreamp->setSuffix(db);
    RGNoData->setSuffix(db);
    RGPreamp->setValue(config.preampDb);
    RGNoData->setValue(config.noDataDb);
    RGNoClip->setChecked(config.preventClipping);
}

void ReplayGainGroup::apply()
{
    ReplayGainConfig config;
    // An index of -1 (no current entry) becomes mode 0 rather than an out-of-range cast.
    config.mode = ReplayGainMode(std::clamp(RGMode->currentIndex(), 0, 2));
    config.preampDb = RGPreamp->value();
    config.noDataDb = RGNoData->value();
    config.preventClipping = RGNoClip->isChecked();
    writeReplayGainConfig(Settings::instance(), config); // refused while read-only
}

} // namespace orva3::forms
