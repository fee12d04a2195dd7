#pragma once
// The time display's arithmetic: the clock text, the position bar's percentage, the seek target
// of a release on the bar and the keyboard's 5 % steps. Pure functions, so the rules are tested
// without a player.

#include <QString>
#include <QtGlobal>

namespace orva3::shell {

// Milliseconds as "hh:mm:ss" of a day (wraps after 24 hours).
QString ClockText(qint64 ms);
// The time label: the position when counting forward, else what is left of the length.
QString TimeDisplayText(bool forward, quint32 position, quint32 length);
// The position bar's value: round(position × 100 ÷ length); none for a zero length.
int BarPercent(quint32 position, quint32 length);
// The bar value under x of a bar width pixels wide, clamped to 0..100.
int BarValueAt(int x, int width);
// The time under x of the bar, for its hint.
quint32 TimeAt(int x, int width, quint32 length);
// The position a key step of 5 % of the length leads to, clamped to the medium.
quint32 StepPosition(quint32 position, quint32 length, bool forward);

} // namespace orva3::shell
