#pragma once
// What a burner job told its window: log lines, errors, progress, the result, its end.

#include "burner/discburner.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <ostream>
#include <string>

// Readable values in failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace burnertests {

using namespace orva3::burner;

struct JobLog {
    bool ended = false;
    bool success = false;
    QStringList lines, errors;
    QList<int> percents;
    ProgressTexts last; // the last progress figures
    int decodeReports = 0;
    std::string all() const { return lines.join(QLatin1Char('\n')).toStdString(); }
};

inline void follow(DiscBurner &burner, JobLog &log)
{
    QObject::connect(&burner, &DiscBurner::logLine, [&log](const QString &, const QString &text, bool error) {
        log.lines << text;
        if (error)
            log.errors << text;
    });
    QObject::connect(&burner, &DiscBurner::OnProgress, [&log](const ProgressTexts &t, int) {
        log.percents << t.percent;
        log.last = t;
    });
    QObject::connect(&burner, &DiscBurner::OnWriteDone, [&log](bool ok) { log.success = ok; });
    QObject::connect(&burner, &DiscBurner::jobEnded, [&log] { log.ended = true; });
    QObject::connect(&burner, &DiscBurner::decodeProgress, [&log](int, int) { ++log.decodeReports; });
}

} // namespace burnertests
