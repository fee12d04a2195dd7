#pragma once
// What skin scripts create and reach beyond plain properties: the buttons and labels of
// CREATEOBJ (made by a factory the skin engine replaces with its skinned controls) and the
// layout-rule holders that CHANGERISIZE feeds.

#include <QLabel>
#include <QObject>
#include <QPixmap>
#include <QPushButton>
#include <QString>

#include <functional>

namespace orva3::skins::script {

// Makes the controls of CREATEOBJ inside parent, with an empty text. The skin engine's factory
// draws them with the main window's skin data.
class ScriptObjectFactory {
public:
    virtual ~ScriptObjectFactory() = default;
    // onClick runs when the user clicks the button.
    virtual QWidget *createButton(QWidget *parent, std::function<void()> onClick) = 0;
    virtual QWidget *createLabel(QWidget *parent) = 0;
};

// Until the skin engine supplies its own: plain Qt controls.
class ScriptButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QPixmap Glyph READ glyph WRITE setGlyph)
public:
    explicit ScriptButton(QWidget *parent = nullptr);
    QPixmap glyph() const { return m_glyph; }
    void setGlyph(const QPixmap &glyph);

private:
    QPixmap m_glyph;
};

class ScriptLabel : public QLabel {
    Q_OBJECT
public:
    explicit ScriptLabel(QWidget *parent = nullptr);
};

class PlainScriptObjectFactory : public ScriptObjectFactory {
public:
    QWidget *createButton(QWidget *parent, std::function<void()> onClick) override;
    QWidget *createLabel(QWidget *parent) override;
};

// A component that lays out a window's controls from rule text (one rule per line); scripts
// swap its rules for the main window's roll-up rules.
class LayoutRuleHolder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void replaceRules(const QString &rulesText) = 0;
};

} // namespace orva3::skins::script
