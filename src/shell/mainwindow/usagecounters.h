#pragma once
// Seconds of video and audio playback and the number of opened files, kept per user in the
// registry store beside the program's path, which the context-menu library reads to find the
// program.

#include "platform/registrystore.h"

#include <QString>

namespace orva3::shell {

class UsageCounters {
public:
    static const QString kKey;

    explicit UsageCounters(platform::RegistryStore store);

    // Start: writes PATH (the program path) and EXE (the running executable's real path) and
    // reads the counters (a missing or damaged value counts 0).
    void load(const QString &programPath, const QString &executable = {});
    // End: writes the counters back.
    void save() const;

    qint64 video = 0; // seconds
    qint64 audio = 0; // seconds
    qint64 files = 0;

private:
    qint64 read(const QString &name) const;
    platform::RegistryStore m_store;
};

} // namespace orva3::shell
