#pragma once
// TResizer: layout rules for one state of a window (normal or rolled up). A rule line is
// "<Name(left:top:width:height)>"; when the window is resized to W x H each number v gives
// v < 0 → −v (fixed), v = 0 → unchanged, v > 0 → W − v (left, width) or H − v (top, height).

#include "skins/script/scriptobjects.h"

#include <QList>
#include <QString>

class QWidget;

namespace orva3::skins {

struct LayoutRule {
    QString name;
    int left = 0, top = 0, width = 0, height = 0;
};

class TResizer : public script::LayoutRuleHolder {
    Q_OBJECT
public:
    explicit TResizer(QWidget *form, QObject *parent = nullptr);

    // Replaces the rules by those of text. A line whose numbers are not decimal integers stops
    // the reading: the rules before it stay, and false is returned with the line in badLine.
    bool LoadRules(const QString &text, QString *badLine = nullptr);
    void replaceRules(const QString &rulesText) override { LoadRules(rulesText); }
    // Adds a rule or replaces the rule for the same component.
    void addRule(const LayoutRule &rule);
    void clear() { m_rules.clear(); }
    const QList<LayoutRule> &rules() const { return m_rules; }

    // Applies the rules for a window of width w and height h; rules naming a missing component
    // do nothing.
    void apply(int w, int h) const;

private:
    QWidget *m_form;
    QList<LayoutRule> m_rules;
};

} // namespace orva3::skins
