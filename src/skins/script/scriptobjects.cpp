/*
 * Plain Qt widgets for controls that skin scripts create: a button that keeps its glyph and shows
 * it as an icon at the glyph's own size, a label, and a factory that connects a button's click to
 * an optional callback.
 */
#include "skins/script/scriptobjects.h"

#include <QIcon>

namespace orva3::skins::script {

ScriptButton::ScriptButton(QWidget *parent) : QPushButton(parent)
{}

void ScriptButton::setGlyph(const QPixmap &glyph)
{
    m_glyph = glyph;
    setIcon(glyph.isNull() ? QIcon() : QIcon(glyph));
    // A null glyph clears the icon and leaves the icon size as it was.
    if (!glyph.isNull())
        setIconSize(glyph.size());
}

ScriptLabel::ScriptLabel(QWidget *parent) : QLabel(parent)
{}

QWidget *PlainScriptObjectFactory::createButton(QWidget *parent, std::function<void()> onClick)
{
    auto *button = new ScriptButton(parent);
    // The button is the connection's context, so the connection ends with the button; an empty
    // callback makes a click do nothing.
    QObject::connect(button, &QPushButton::clicked, button, [onClick = std::move(onClick)] {
        if (onClick)
            onClick();
    });
    return button;
}

QWidget *PlainScriptObjectFactory::createLabel(QWidget *parent)
{
    return new ScriptLabel(parent);
}

} // namespace orva3::skins::script
