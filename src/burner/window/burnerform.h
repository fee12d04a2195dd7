#pragma once
// The burner window, "O.R.V.A. Data/Audio CD Burner": the disc-type chooser (Panel1), the
// compilation (Panel) and the process display (Process) over a Compilation and a DiscBurner.
//
// The window registry holds it (burnerwindows.h): at most one exists, made on first use; it frees
// itself when closed. Nothing of the burner exists before: the DiscBurner, the decoder list and the disc
// module (loaded by the first drive scan) come with the window. The drive scan blocks in libburn,
// so it runs on a thread of its own and its list arrives queued. Everything else runs on the UI
// thread; the jobs report through DiscBurner's signals.

#include "base/commandtable.h"
#include "burner/cddecoders.h"
#include "burner/compilation.h"
#include "burner/discbackend.h"
#include "skins/engine/commandbinding.h"

#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <span>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orva3::burner {
class DiscBurner;
}

namespace orva3::forms {

class TORVA3CDBurner : public QWidget {
    Q_OBJECT
public:
    explicit TORVA3CDBurner(QWidget *parent = nullptr);
    ~TORVA3CDBurner() override;

    // A write, an image or an erase runs: the window and the player refuse to close.
    bool Busy() const;
    // A termination signal: the job in hand is cancelled and waited for.
    void EndWorkForQuit();

    // The command letters "B" and "W": a compilation of that kind when none is started yet (the
    // chooser skipped), then the file (a folder on a data disc) added to the shown folder.
    void OpenWith(burner::DiscKind kindIfNew, const QString &path);

    // Seams the shell fills: the options dialog on its burner page, and opening a file or folder
    // with the desktop (tests record instead).
    void setOptionsOpener(std::function<void()> open) { m_openOptions = std::move(open); }
    void setShellOpener(std::function<void(const QUrl &)> open) { m_shellOpen = std::move(open); }

    // Extra pseudo-drives for the device list (besides ORVA3_BURN_DRIVES).
    void setExtraDrives(const QStringList &addresses) { m_extraDrives = addresses; }

    const CommandTable &commands() const { return m_commands; }
    // The buttons and the commands they run (the table test checks them).
    static std::span<const skins::ButtonCommand> buttonCommands();
    burner::Compilation &compilation() { return m_compilation; }
    burner::DiscBurner &burner() { return *m_burner; }
    bool started() const { return m_started; }
    // The device list has arrived since the last "Создать".
    bool devicesReady() const { return m_devicesReady; }
    const QList<burner::DriveEntry> &drives() const { return m_drives; }

    // The handlers, by their names.
    void Button2Click();      // "Создать"
    void Button3Click();      // "Отмена" of the chooser
    void BitBtn1Click();      // add files
    void BitBtn2Click();      // remove
    void BitBtn3Click();      // write
    void BitBtn4Click();      // the folder tree
    void BitBtn5Click();      // erase
    void BitBtn6Click();      // options
    void BitBtn7Click();      // open the tray
    void BitBtn8Click();      // close the tray
    void BitBtn9Click();      // new compilation
    void N4Click();           // rename
    void N5Click();           // new folder
    void N7Click();           // one level up
    void N8Click();           // add a folder
    void N9Click(int tag);    // import a playlist: 0 self-playing, 1 plain
    void N11Click();          // open with the desktop
    void N12Click();          // open the containing folder
    void N15Click();          // continue a multisession disc
    void N20Click(int tag);   // view style
    void SpeedButton2Click(); // device information
    void ListView1DblClick();
    void DragDropDropped(const QStringList &paths);
    void Button4Click(); // cancel the job
    void Button1Click(); // done: back to the compilation
    void ComboBox1Change();

    // Redraws the list of the current folder and the totals.
    void RefreshList();

    // Components, by their names.
    QStackedWidget *Pages;
    QWidget *Panel1, *Panel, *Process;
    QGroupBox *RadioGroup1;
    QRadioButton *RadioAudio, *RadioData;
    QLabel *Label1;
    QPushButton *Button2, *Button3;
    QComboBox *ComboBox1;
    QLineEdit *Edit2, *Edit1;
    QLabel *Label2, *Label3, *Label4, *Label5, *DiscPicture;
    QProgressBar *QProgressBar1;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn4, *BitBtn5, *BitBtn6, *BitBtn7, *BitBtn8, *BitBtn9;
    QToolButton *SpeedButton2;
    QTreeWidget *ListView1;
    QMenu *PopupMenu1;
    QAction *N1, *N2, *N4, *N5, *N7, *N8, *N9, *N10, *N11, *N12, *N15, *N20, *N21, *N22;
    QMenu *N3, *N6;
    QTreeWidget *ListView2;
    QLabel *Label6, *StatusLabel, *Label7, *DataLabel, *Label8, *ElapsedLabel, *Label9, *RemainLabel,
        *Label10, *SpeedLabel;
    QProgressBar *ProgressBar1, *ProgressBar2;
    QPushButton *Button4, *Button1;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildChooser();
    void buildCompilation();
    void buildProcess();
    void buildMenu();
    void retranslate();
    void scanDevices();
    void devicesArrived(int serial, const QList<burner::DriveEntry> &drives);
    void offerAudioImage();
    const burner::DriveEntry *chosenDrive() const;
    bool isoBuilderChosen() const;
    void applyKind();
    void addLog(const QString &time, const QString &text, bool error);
    void jobStarted(int job);
    void jobEnded();
    QList<int> selectedRows() const;
    int currentRow() const;
    const burner::TObjectItem *rowNode(int row) const;
    void writeImage();
    QString workDir();

    burner::Compilation m_compilation;
    std::unique_ptr<burner::DiscBurner> m_burner;
    burner::CdDecoderList m_decoders;
    QList<burner::DriveEntry> m_drives;
    QStringList m_extraDrives;
    int m_scanSerial = 0;
    bool m_devicesReady = false;
    bool m_started = false;
    bool m_eraseShown = false;
    int m_jobLogRows = 0;
    std::unique_ptr<QTemporaryDir> m_workDir; // files written for a self-playing disc
    CommandTable m_commands;
    std::function<void()> m_openOptions;
    std::function<void(const QUrl &)> m_shellOpen;
};

} // namespace orva3::forms
