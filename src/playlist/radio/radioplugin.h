#pragma once
// The radio plugins the directory page scans with: the program's built-in one (which reads the
// station directory through a StationProvider) and the libraries of the settings section
// "RADIO" (include/orva3/radio_plugin.h). Both report progress and stations as signals on the
// user-interface thread and end every scan with finished().

#include "orva3/radio_plugin.h"
#include "playlist/radio/radiostation.h"
#include "playlist/radio/stationprovider.h"

#include <QObject>

#include <functional>
#include <memory>
#include <thread>

namespace orva3::radio {

class RadioPlugin : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // TRadioItem's file name and its three texts.
    virtual QString FileName() const = 0;
    virtual QString GetAuthor() const = 0;
    virtual QString GetName() const = 0;
    virtual QString GetDescription() const = 0;
    // Starts a scan; finished() ends it (also when there is nothing to do).
    virtual void Scan() = 0;
    virtual void Stop() = 0;

Q_SIGNALS:
    void progress(int percent, const QString &text);
    void station(const orva3::radio::RadioStation &station);
    void finished();
};

// The built-in plugin: "shoutcast radio scaner", "O.R.V.A. v2.3 Plugin". It reads the
// directory settings at each scan, so a changed provider takes effect at the next one.
class BuiltinRadioPlugin : public RadioPlugin {
    Q_OBJECT
public:
    // fileName: the program's own file name in upper case. settings: read at each scan.
    BuiltinRadioPlugin(QString fileName, std::function<DirectorySettings()> settings,
                       QObject *parent = nullptr);
    ~BuiltinRadioPlugin() override;
    QString FileName() const override { return m_fileName; }
    QString GetAuthor() const override;
    QString GetName() const override;
    QString GetDescription() const override;
    void Scan() override;
    void Stop() override;
    // The provider of the running or last scan (tests).
    StationProvider *provider() const { return m_provider.get(); }

private:
    QString m_fileName;
    std::function<DirectorySettings()> m_settings;
    std::unique_ptr<StationProvider> m_provider;
};

// A plugin library's header. Its Scan runs on a worker thread; stations and progress come back
// queued, finished() after the last of them.
class ExternalRadioPlugin : public RadioPlugin {
    Q_OBJECT
public:
    ExternalRadioPlugin(QString fileName, const ORVA3_RadioHeader &header, QObject *parent = nullptr);
    // Stops a running scan and waits for it to return.
    ~ExternalRadioPlugin() override;
    QString FileName() const override { return m_fileName; }
    QString GetAuthor() const override;
    QString GetName() const override;
    QString GetDescription() const override;
    void Scan() override;
    void Stop() override;

private:
    void joinWorker();
    static void onProgress(int32_t percent, const char *text);
    static void onStation(const ORVA3_RadioInfo *station);

    QString m_fileName;
    ORVA3_RadioHeader m_header{};
    std::thread m_worker;
    bool m_scanning = false;
    int m_generation = 0; // UI thread: the scan whose reports count
};

// A plugin's text as the host reads it (UTF-8, else Windows-1251; NULL is "").
QString PluginText(const char *text);

} // namespace orva3::radio
