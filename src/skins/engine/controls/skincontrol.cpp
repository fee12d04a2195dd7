/*
 * Works out where a skinned control gets its look: the skin data set on it explicitly, or else
 * that of the nearest enclosing TSkinnedForm. From that data it reads the control's named element,
 * its picture, colours and font. Setting either the name or the data repaints the widget, and
 * explicit data also repaints it whenever that data signals a change.
 */
#include "skins/engine/controls/skincontrol.h"

#include "skins/engine/skinnedform.h"
#include "skins/engine/skinpaint.h"

namespace orva3::skins {

void SkinControl::setSkinDataName(const QString &name)
{
    m_name = name;
    m_self->update();
}

void SkinControl::setSkinData(TspSkinData *data)
{
    // Drops the link to any earlier data so its changes stop repainting this widget; setting the
    // same data twice doesn't leave two connections.
    QObject::disconnect(m_connection);
    m_data = data;
    if (data) {
        QWidget *self = m_self;
        m_connection = QObject::connect(data, &TspSkinData::changed, self, [self] { self->update(); });
    }
    m_self->update();
}

TspSkinData *SkinControl::skinData() const
{
    if (m_data)
        return m_data;
    // Walks up the parents one at a time, so the innermost skinned form wins when forms are
    // nested.
    for (QWidget *w = m_self->parentWidget(); w; w = w->parentWidget())
        if (auto *form = qobject_cast<TSkinnedForm *>(w))
            return form->skinData();
    return nullptr;
}

const SkinElement *SkinControl::element() const
{
    const TspSkinData *data = skinData();
    return data && !m_name.isEmpty() ? data->ini().control(m_name) : nullptr;
}

QPixmap SkinControl::elementPicture() const
{
    const SkinElement *e = element();
    const TspSkinData *data = skinData();
    if (!e || !data)
        return {};
    return data->pixmap(e->integer(QStringLiteral("pic"), 0));
}

QColor SkinControl::colour(const QString &field, const QColor &def) const
{
    return paint::elementColour(skinData(), element(), field, def);
}

QFont SkinControl::skinFont(int defaultPixelSize) const
{
    const TspSkinData *data = skinData();
    if (!data)
        return m_self->font();
    return paint::elementFont(data->ini(), element(), defaultPixelSize);
}

} // namespace orva3::skins
