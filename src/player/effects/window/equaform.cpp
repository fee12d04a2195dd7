#include "player/effects/window/equaform.h"

#include "skins/engine/formparts.h"

namespace orva3::forms {

TEQUAForm::TEQUAForm(QWidget *parent)
    : skins::TSkinnedForm(QStringLiteral("EQUAFORM"), QStringLiteral("EQUAForm"), QSize(267, 171), parent,
                          Qt::Tool)
{
    setWindowTitle(QStringLiteral("O.R.V.A. Equalizer"));
    setRollEvents(QStringLiteral("EQUAFORM.ROLLUP"), QStringLiteral("EQUAFORM.ROLLDOWN"));
    static const char *const bands[10] = {" 80", "170", "310", "600", "1 k",
                                          "3 k", "6 k", "12k", "14k", "16k"};
    EQCheck = checkBox(this, "EQCheck", QStringLiteral("Вкл"), true);
    SetBtn = button(this, "SetBtn", QStringLiteral("Настройки"));
    DefBtn = button(this, "DefBtn", QStringLiteral("Настройки по умолчанию"));
    for (int i = 0; i < 10; ++i) {
        const QByteArray slider = "Slider" + QByteArray::number(i + 1);
        Sliders[i] = trackBar(this, slider.constData(), Qt::Vertical, -150, 150, 0);
        Sliders[i]->setProperty("Tag", i);
        const QByteArray band = "Band" + QByteArray::number(i + 1);
        BandLabels[i] = label(this, band.constData(), QString::fromLatin1(bands[i]));
    }
    EffectList = component<skins::TspSkinComboBox>(this, "EffectList");
    for (int i = 0; i < 10; ++i) {
        const QByteArray name = "Effect" + QByteArray::number(i + 1);
        Effects[i] = trackBar(this, name.constData(), Qt::Vertical, 0, 100, 50);
        Effects[i]->setProperty("Tag", i);
    }
    EQEffCheck = checkBox(this, "EQEffCheck", QStringLiteral("Вкл"), true);
    DefEffect = button(this, "DefEffect", QStringLiteral("Значения по умолчанию"));
    OffAll = button(this, "OffAll", QStringLiteral("Отключить все эффекты"));
    LabelLeft = label(this, "LabelLeft");
    LabelRight = label(this, "LabelRight");
    LabelBottm = label(this, "LabelBottm");

    SetMenu = component<skins::TspSkinPopupMenu>(this, "SetMenu");
    QMenu *load = SetMenu->addMenu(QStringLiteral("Загрузить"));
    load->setObjectName(QStringLiteral("N1")); // named so a language file reaches the submenus
    menuItem(load, "N3", QStringLiteral("Из библиотеки"));
    menuItem(load, "N4", QStringLiteral("Из файла"));
    QMenu *save = SetMenu->addMenu(QStringLiteral("Сохранить"));
    save->setObjectName(QStringLiteral("N2"));
    menuItem(save, "N5", QStringLiteral("В файл"));
    menuItem(save, "N6", QStringLiteral("В библиотеку"));
    connect(SetBtn, &QAbstractButton::clicked, SetMenu, [this] { SetMenu->popup(QCursor::pos()); });
    finishCreation();
}

} // namespace orva3::forms
