#pragma once
// TVIDEOZIP, "O.R.V.A. Video Utils": recompressing a video file with chosen encoders, saving the
// audio and video streams of files as files of their own, and the streams of one file. The
// media work is VideoJobs' (on a worker); this window shows it.
//
// User-interface thread only. Window commands (skin scripts, "VIDEOZIP.<name>"): CLOSE,
// INPUTPATHSEL, OUTPUTPATH, START, STOP, TOTRAY.

#include "base/commandtable.h"
#include "skins/engine/commandbinding.h"
#include "video/videojobs.h"

#include <QElapsedTimer>
#include <QHash>
#include <QWidget>

#include <span>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;

namespace orva3::forms {

class TVIDEOZIP : public QWidget {
    Q_OBJECT
public:
    explicit TVIDEOZIP(QWidget *parent = nullptr);
    ~TVIDEOZIP() override;

    const CommandTable &commands() const { return m_commands; }
    // The buttons and the commands they run (the table test checks them).
    static std::span<const skins::ButtonCommand> buttonCommands();
    video::VideoJobs &jobs() { return m_jobs; }
    bool converting() const { return m_converting; }
    bool saving() const { return m_saving; }

    // Compression page.
    void InputPathSelect();  // "..." of the input
    void OutputPathSelect(); // "..." of the output
    void SetInput(const QString &path);
    void SetOutput(const QString &path);
    void StartCompress();
    void StopCompress();
    // "..." beside an encoder list: the chosen encoder's settings (not while converting).
    void CodecSettings(bool video);
    // The settings chosen for an encoder (those that differ from its defaults).
    audio::EncoderSettings SettingsOf(const QString &encoder) const { return m_settings.value(encoder); }
    // Split page.
    void AddFiles();
    void RemoveSelected();
    void ChooseFolder();
    void SetFolder(const QString &folder);
    QString Folder() const { return m_folder; }
    void StartSplit();
    void StopSplit();
    // Info page: the streams of one file.
    void ShowInfo(const QString &path);
    void ToggleVisible();
    // The split page's output folder label: the path, or a shortened form when it is too wide.
    static QString ShortPath(const QString &path, int width,
                             const std::function<int(const QString &)> &measure);

    QTabWidget *PageControl1 = nullptr;
    QLabel *InputPath = nullptr, *OutPutPath = nullptr;
    QComboBox *AudioCodec = nullptr, *VideoCodec = nullptr;
    QPushButton *AudioCodecSet = nullptr, *VideoCodecSet = nullptr;
    QLabel *InputBytes = nullptr, *Speed = nullptr, *Time = nullptr, *LastTime = nullptr, *Status = nullptr;
    QProgressBar *Progress = nullptr;
    QPushButton *StartBtn = nullptr, *StopBtn = nullptr, *HideBtn = nullptr;
    QListWidget *ListBox1 = nullptr;
    QLabel *Label11 = nullptr, *Label12 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QPushButton *AddBtn = nullptr, *DelBtn = nullptr, *SplitStart = nullptr, *SplitStop = nullptr;
    QProgressBar *ProgressBar1 = nullptr, *ProgressBar2 = nullptr;
    QLabel *Label15 = nullptr, *NotFound = nullptr;
    QGroupBox *VideoPage = nullptr, *AudioPage = nullptr;
    QLabel *VCompression = nullptr, *VBitRate = nullptr, *VResolution = nullptr, *VBitCount = nullptr,
           *VDuration = nullptr;
    QLabel *AWaveType = nullptr, *ABitRate = nullptr, *ASampleRate = nullptr, *AChannels = nullptr;

Q_SIGNALS:
    void announced(const QString &event);

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool event(QEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void compressTick();
    void compressFinished(bool ok, const QString &error);
    void splitFinished(bool ok, const QString &error);
    void setCompressControlsEnabled(bool on);
    void setSplitControlsEnabled(bool on);
    void restoreState();
    void storeState() const;
    void announce(const QString &event);

    video::VideoJobs m_jobs;
    CommandTable m_commands;
    QString m_input, m_output, m_folder;
    qint64 m_inputSize = 0;
    int m_percent = 0;
    int m_elapsed = 1;
    bool m_converting = false;
    bool m_saving = false;
    QTimer *m_timer = nullptr;
    QHash<QString, audio::EncoderSettings> m_settings; // by encoder name
};

} // namespace orva3::forms
