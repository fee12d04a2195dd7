/*
 * Reads layout rules from text and moves and sizes a form's child widgets by them whenever the
 * window gets a new size. LoadRules splits the text on any line ending and parses each non-blank
 * line into a LayoutRule, and addRule stores the rules by component name, ignoring case. apply
 * then looks up each rule's widget, first among the form's owned components and then among its
 * child widgets.
 */
#include "skins/engine/resizer.h"

#include "skins/script/componentowner.h"

#include <QRegularExpression>
#include <QWidget>

namespace orva3::skins {

namespace {

bool decimal(const QString &text, int &out)
{
    // Decimal integers only, as the classic conversion reads them: an optional sign and digits.
    bool ok = false;
    const QString t = text.trimmed();
    // Ten digits and a sign are the most an int can take; a value like 9999999999 still fits the
    // length, and toInt rejects it.
    if (t.isEmpty() || t.size() > 11)
        return false;
    // A sign is allowed only as the first character, so "1-2" fails; a lone "-" passes this loop,
    // but toInt rejects it.
    for (qsizetype i = 0; i < t.size(); ++i)
        if (!(t[i].isDigit() || (i == 0 && (t[i] == u'-' || t[i] == u'+'))))
            return false;
    out = t.toInt(&ok);
    return ok;
}

QWidget *componentNamed(QWidget *form, const QString &name)
{
    for (QObject *o : ownership::ownedComponents(form))
        if (o->isWidgetType() && o->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<QWidget *>(o);
    // A window that is not a registered form owns nothing by name: look at its widgets.
    for (QWidget *w : form->findChildren<QWidget *>())
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

} // namespace

TResizer::TResizer(QWidget *form, QObject *parent) : LayoutRuleHolder(parent), m_form(form)
{}

bool TResizer::LoadRules(const QString &text, QString *badLine)
{
    m_rules.clear();
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype open = line.indexOf(u'(');
        // When there is no '(' the result here is unused, because the check below needs open > 0.
        const qsizetype close = line.indexOf(u')', open);
        LayoutRule rule;
        QStringList numbers;
        // For "<Play(-10:0:20:-16)>" the name is "Play" and the numbers are "-10", "0", "20" and
        // "-16"; anything after ')' is not read.
        if (line.startsWith(u'<') && open > 0 && close > open) {
            rule.name = line.mid(1, open - 1);
            numbers = line.mid(open + 1, close - open - 1).split(u':');
        }
        // A line of the wrong shape leaves numbers empty, so it is rejected here too.
        if (numbers.size() != 4 || !decimal(numbers[0], rule.left) || !decimal(numbers[1], rule.top) ||
            !decimal(numbers[2], rule.width) || !decimal(numbers[3], rule.height)) {
            if (badLine)
                *badLine = raw;
            return false;
        }
        addRule(rule);
    }
    return true;
}

void TResizer::addRule(const LayoutRule &rule)
{
    for (LayoutRule &r : m_rules)
        if (r.name.compare(rule.name, Qt::CaseInsensitive) == 0) {
            r = rule;
            return;
        }
    m_rules.append(rule);
}

void TResizer::apply(int w, int h) const
{
    if (!m_form)
        return;
    // With w = 300: -10 gives 10, 0 keeps the current value, and 20 gives 280.
    auto value = [](int v, int current, int extent) {
        if (v < 0)
            return -v;
        if (v == 0)
            return current;
        return extent - v;
    };
    for (const LayoutRule &r : m_rules) {
        QWidget *c = componentNamed(m_form, r.name);
        if (!c)
            continue;
        const QRect g = c->geometry();
        // The size is clamped and the position is not: with w = 15 a width of 20 gives 15 - 20 =
        // -5, which becomes 0.
        c->setGeometry(value(r.left, g.left(), w), value(r.top, g.top(), h),
                       std::max(0, value(r.width, g.width(), w)),
                       std::max(0, value(r.height, g.height(), h)));
    }
}

} // namespace orva3::skins
