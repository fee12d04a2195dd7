/*
 * Pure time and position-bar arithmetic. Positions and lengths are in the same unit, milliseconds
 * for ClockText. Every conversion guards a zero length or width and clamps its result.
 */
#include "timedisplay.h"

#include <QTime>

#include <algorithm>
#include <cmath>

namespace orva3::shell {

QString ClockText(qint64 ms)
{
    constexpr qint64 kDay = 24LL * 3600 * 1000;
    // The double modulo also folds negative values into the day: -1000 ms gives "23:59:59", and
    // 90000000 ms gives "01:00:00".
    ms = ((ms % kDay) + kDay) % kDay;
    return QTime::fromMSecsSinceStartOfDay(int(ms)).toString(QStringLiteral("hh:mm:ss"));
}

QString TimeDisplayText(bool forward, quint32 position, quint32 length)
{
    return ClockText(forward ? qint64(position) : qint64(length) - qint64(position));
}

int BarPercent(quint32 position, quint32 length)
{
    if (length == 0)
        return 0;
    // A position of 45000 in a length of 180000 gives 25.
    return int(std::lround(double(position) * 100.0 / double(length)));
}

int BarValueAt(int x, int width)
{
    if (width <= 0)
        return 0;
    return std::clamp(int(std::lround(double(x) * 100.0 / double(width))), 0, 100);
}

quint32 TimeAt(int x, int width, quint32 length)
{
    if (width <= 0)
        return 0;
    const double at = double(length) * double(std::clamp(x, 0, width)) / double(width);
    return quint32(std::lround(at));
}

quint32 StepPosition(quint32 position, quint32 length, bool forward)
{
    // For a length of 180000 the step is 9000. Stepping back from 4000 clamps to 0, and stepping
    // forward near the end clamps to the length.
    const qint64 step = qint64(std::lround(double(length) * 0.05));
    const qint64 target = qint64(position) + (forward ? step : -step);
    return quint32(std::clamp<qint64>(target, 0, length));
}

} // namespace orva3::shell
