#pragma once
// The converter window, "O.R.V.A. Multicoder": the job list, the encoder and format, the output
// folder, Start and Stop over the batch runner; its second page records from a capture device
// into the same encoders (TORVA3Recorder).
//
// The window registry holds it (converterwindows.h): at most one exists, made by its commands on
// first use; it frees itself when closed. The batch runs on the runner's worker thread; every
// figure it reports arrives here queued, so the window never pumps messages. Everything else runs
// on the UI thread.

#include "base/commandtable.h"
#include "converter/batchrunner.h"
#include "converter/streams.h"
#include "skins/engine/commandbinding.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <span>

class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace orva3::recorder {
class TORVA3Recorder;
}

namespace orva3::forms {

class TEncoderForm : public QWidget {
    Q_OBJECT
public:
    explicit TEncoderForm(QWidget *parent = nullptr);
    ~TEncoderForm() override; // stores the window's place and the recording source

    // A batch or a recording runs: editing commands do nothing, the main window keeps open.
    static bool Busy();
    // The program is ending (a termination signal): the batch and the recording stop now, after
    // the block in hand, without asking; the source of the file in hand is kept.
    void EndWorkForQuit();
    // The output folder of this run of the program (never stored in the settings file).
    static QString SharedOutputFolder();
    static void SetSharedOutputFolder(const QString &folder);
    static bool CanWriteFolder(const QString &folder);

    void AddJobFile(const QString &path);
    void SetOutputFolder(const QString &folder);
    QString OutputFolder() const; // the Path label's hint
    void EncodersChange();
    // The encoder list again from the registry (at creation, and when the window is activated:
    // encoder plugins come and go in the plugins window); not while a batch runs.
    void RefreshEncoders();

    // Seams the shell fills: a tray balloon (false when there is no tray to show it) and the
    // options dialog.
    using TrayNotifier = std::function<bool(const QString &title, const QString &text)>;
    void setTrayNotifier(TrayNotifier notifier) { m_tray = std::move(notifier); }
    void setOptionsOpener(std::function<void()> open) { m_openOptions = std::move(open); }
    // Every command of the window by name (menus, skin scripts).
    const CommandTable &commands() const { return m_commands; }
    // The buttons and the commands they run (the table test checks them).
    static std::span<const skins::ButtonCommand> buttonCommands();
    // Whether the last close was refused (tests).
    bool recording() const { return m_recording; }
    // The file the last recording went to.
    QString lastRecording() const { return m_recordPath; }
    converter::BatchRunner &runner() { return m_runner; }

    // Components, by their names.
    QTabWidget *PageControl1;
    QWidget *TabSheet1, *TabSheet2;
    QTreeWidget *FileList;
    QPushButton *openbutton, *deletebutton, *StartBtn, *StopBtn, *Button2, *Button1;
    QComboBox *Encoders, *Formats;
    QLabel *Path, *Input, *Output, *Compress, *Speed, *Label11, *Status;
    QProgressBar *Progress, *FullProgress;
    QMenu *PopupMenu;
    recorder::TORVA3Recorder *ORVA3Recorder1;
    QTimer *SaveTimer;
    QComboBox *ComboBox1, *ComboBox2;
    QScrollBar *ScrollBar1, *ScrollBar2;
    QWidget *PaintBox1;

public Q_SLOTS:
    void AddClick();
    void DelClick();
    void DelAllClick();
    void PathClick();
    void StartBtnClick();
    void StopBtnClick();
    void Button2Click(); // "Спрятать"
    void N3Click();      // "Настройки"
    void N11Click();     // "Закрыть"

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Files dropped on the window join the list.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    static void setBusy(bool busy);
    void buildFilePage();
    void buildRecorderPage();
    void buildMenu();
    void retranslate();
    void restoreState();
    void storeState() const;
    void setEditing(bool enabled);
    void resetCounters();
    void pageChanged();
    void refreshListHint();
    QList<converter::ConversionJob> jobs() const;
    converter::EncPluginPtr chosenEncoder() const;
    // A message of the converter: a tray balloon or a box, as the options say.
    void notify(const QString &text, bool isError);
    converter::BatchRunner::Answer decide(converter::BatchRunner::Question q, const QString &text);
    void onProgress(const converter::BatchProgress &p);
    void onFinished(int failed, bool stopped, qint64 elapsedMs);

    // The recording page.
    void startRecording();
    void stopRecording();
    void onRecorderData(const char *buffer, int count);
    void onRecorderInfo(qint64 passed, qint64 freeBytes, qint64 diskSize);
    void onRecorderDraw(const QStringList &history);
    void deviceChanged();
    void inputChanged();
    void showBufferSize();

    CommandTable m_commands;
    converter::BatchRunner m_runner;
    QList<converter::EncPluginPtr> m_encoders;
    TrayNotifier m_tray;
    std::function<void()> m_openOptions;
    bool m_shownOnce = false;
    int m_jobCount = 0;                 // the checked files of the batch that runs
    std::atomic<bool> m_closing{false}; // the close stops the batch: the hook asks nothing more

    std::unique_ptr<converter::TORVA3WriteStream> m_recordStream;
    QString m_recordPath;
    bool m_recording = false;
    QElapsedTimer m_recordClock; // monotonic: the speed survives midnight and clock changes
    QImage m_meter;

    friend class MeterBox;
};

} // namespace orva3::forms
