#pragma once
// The tag editor window, "O.R.V.A. Tag Editor": a list of files, the tags of the current one
// (read, saved, removed through the first tag plugin that takes the file), its stream figures,
// and the plugins' batch templates over the whole list.
//
// The window registry holds it (tageditorwindows.h): at most one exists, made on first use; it
// frees itself when closed. UI thread only.

#include "base/commandtable.h"
#include "playlist/tageditor/infoplugins.h"
#include "skins/engine/commandbinding.h"

#include <QWidget>

#include <span>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace orva3::forms {

class TTAgEditor : public QWidget {
    Q_OBJECT
public:
    // plugins: the tag plugins to use; by default the info registry's, then the built-in one.
    explicit TTAgEditor(QWidget *parent = nullptr);
    ~TTAgEditor() override; // stores the window's place

    void setPlugins(tageditor::InfoPluginList plugins);
    const tageditor::InfoPluginList &plugins() const { return m_plugins; }

    // Appends the paths to the file list and shows the first of them.
    void OpenWith(const QStringList &files);
    QStringList Files() const;

    // The window's commands (its buttons, skin scripts' "TAGEDITOR.…") and the buttons that run
    // them.
    const CommandTable &commands() const { return m_commands; }
    static std::span<const skins::ButtonCommand> buttonCommands();

    // Handlers, by their names.
    void AddClick();
    void RemoveClick();
    void ListBox1Click();
    void Button4Click();      // "Сохранить"
    void Button3Click();      // "Удалить тэг"
    void SpeedButton1Click(); // "Выполнить"
    void Refresh();

    // Components, by their names.
    QListWidget *ListBox1;
    QPushButton *Add, *Remove;
    QComboBox *ComboBox1; // templates
    QToolButton *SpeedButton1;
    QProgressBar *ProgressBar1;
    QWidget *Panel2;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4;
    QComboBox *ComboBox2; // genre
    QPlainTextEdit *Edit5;
    QPushButton *Button4, *Button3;
    QGroupBox *GroupBox1;
    QLabel *BitRateValue, *SampleRateValue, *LengthValue, *DecodedValue, *DiskValue, *CompressionValue,
        *EncoderValue;
    QLabel *WriteError; // hidden: the text of the failed-write message (translatable)

protected:
    bool event(QEvent *event) override;

private:
    void build();
    void fillTemplates();
    void storeState() const;
    QString currentFile() const;
    void reportFailure(const QString &file);

    tageditor::InfoPluginList m_plugins;
    CommandTable m_commands;
};

} // namespace orva3::forms
