#include "encplugin.h"

#include <QRegularExpression>

namespace orva3::converter {

namespace {

QString slotText(const char *(*slot)(void))
{
    if (!slot)
        return {};
    const char *text = slot();
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

QString TEncPlugin::author() const
{
    return slotText(Header.GetAuthor);
}

QString TEncPlugin::name() const
{
    return slotText(Header.GetName);
}

QString TEncPlugin::description() const
{
    return slotText(Header.GetDescription);
}

QString TEncPlugin::filter() const
{
    return slotText(Header.GetFilter);
}

QString TEncPlugin::readTypes() const
{
    return slotText(Header.GetReadTypes);
}

QString TEncPlugin::formatText() const
{
    return slotText(Header.GetFormats);
}

QStringList TEncPlugin::formats() const
{
    return formatText().split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

QStringList TEncPlugin::outputExtensions() const
{
    static const QRegularExpression pattern(QStringLiteral("\\*(\\.[^;|)*\\s]+)"));
    QStringList out;
    auto it = pattern.globalMatch(filter());
    while (it.hasNext()) {
        const QString ext = it.next().captured(1).toLower();
        if (!out.contains(ext))
            out << ext;
    }
    return out;
}

} // namespace orva3::converter
