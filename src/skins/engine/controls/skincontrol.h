#pragma once
// What every skinned control shares: the name of its skin element (SkinDataName) and the skin
// data it draws from: the one given explicitly (controls that scripts create draw with the main
// window's), else the skin data of the skinned form it sits in.

#include "skins/engine/format/skinini.h"
#include "skins/engine/skindata.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace orva3::skins {

class SkinControl {
public:
    explicit SkinControl(QWidget *self, QString defaultName) : m_self(self), m_name(std::move(defaultName)) {}
    virtual ~SkinControl() = default;

    QString skinDataName() const { return m_name; }
    void setSkinDataName(const QString &name);
    void setSkinData(TspSkinData *data);
    TspSkinData *skinData() const;
    // The control's element in [SKINCONTROLS]; nullptr when the skin has none of that name.
    const SkinElement *element() const;
    // The element's picture ("pic" field).
    QPixmap elementPicture() const;
    // A colour of the element (or [FORMINFO]), shaded.
    QColor colour(const QString &field, const QColor &def) const;
    QFont skinFont(int defaultPixelSize = 11) const;

private:
    QWidget *m_self;
    QString m_name;
    QPointer<TspSkinData> m_data;
    QMetaObject::Connection m_connection;
};

} // namespace orva3::skins
