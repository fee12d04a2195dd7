// The options dialog's side of the main window: the dialog is made on its first request (one at
// a time; a later request shows it on the page asked for) and changes the program through the
// host below.
#include "mainwindow.h"

#include "base/apppaths.h"
#include "base/dialogs.h"
#include "base/inidocument.h"
#include "base/language.h"
#include "base/options.h"
#include "base/settings.h"
#include "base/textcodec.h"
#include "converter/window/encoderform.h"
#include "platform/opticaldrives.h"
#include "platform/taskbar.h"
#include "player/player.h"
#include "player/replaygainsettings.h"
#include "playlist/playlistmodel.h"
#include "plugins/window/pluginsform.h"
#include "shell/filetypes/menumodule.h"
#include "shell/forms/mainform.h"
#include "shell/mainwindow/playlistplayeradapter.h"
#include "shell/options/optionform.h"
#include "skins/engine/controls/skinbutton.h"
#include "skins/engine/skinnedform.h"
#include "ui/windowregistry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>

namespace orva3::shell {
namespace {

// The caption and list keys of the language file at path.
QList<std::pair<QString, QString>> captionKeys(const QString &path)
{
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    const IniDocument doc = IniDocument::parse(decodeLegacyText(f.readAll()));
    QList<std::pair<QString, QString>> out;
    for (const QString &section : {QStringLiteral("language"), QStringLiteral("boxes")})
        for (const QString &key : doc.keys(section))
            out.append({section, key});
    return out;
}

// A caption the new language lacks keeps the text it has (the text of the language before), so
// a switch to a language with fewer keys, the built-in one above all, is complete only after a
// restart.
bool lacksCaptionsOf(const QList<std::pair<QString, QString>> &previousKeys)
{
    const QString missing = QStringLiteral("\x01");
    for (const auto &[section, key] : previousKeys)
        if (Language::current().value(section, key, missing) == missing)
            return true;
    return false;
}

} // namespace

class MainOptionsHost final : public OptionsHost {
public:
    explicit MainOptionsHost(MainWindow &w) : m_w(w) {}

    OptionEffects &effects() override { return m_w; }
    bool shuffle() const override { return m_w.m_playlist->randomOrder(); }
    bool repeat() const override { return m_w.m_playlist->replay(); }
    // The main window's check boxes follow the dialog's choice.
    void setShuffle(bool on) override
    {
        m_w.m_form->randomtrack->setChecked(on);
        m_w.SetShuffle(on);
    }
    void setRepeat(bool on) override
    {
        m_w.m_form->replay->setChecked(on);
        m_w.SetRepeat(on);
    }
    int scrollInterval() const override { return m_w.m_scrollInterval; }
    void setScrollInterval(int ms) override
    {
        m_w.m_scrollInterval = std::max(10, ms);
        m_w.m_timers[2]->setInterval(m_w.m_scrollInterval);
    }
    int displayInterval() const override { return m_w.m_visInterval; }
    void setDisplayInterval(int ms) override
    {
        m_w.m_visInterval = std::max(10, ms);
        m_w.m_timers[0]->setInterval(m_w.m_visInterval);
    }
    void applyTransparency() override { m_w.applyTransparency(); }
    void setHiddenFromTaskbar(bool) override { m_w.applyTaskbarButtons(); }
    void pluginsChanged() override
    {
        m_w.m_port->refreshContext();
        if (auto *plugins =
                WindowRegistry::instance().find<plugins::TPluginsForm>(QStringLiteral("PluginsForm")))
            plugins->FillLoadedList();
    }
    void converterFolderChanged(const QString &folder) override
    {
        if (auto *encoder =
                WindowRegistry::instance().find<forms::TEncoderForm>(QStringLiteral("EncoderForm")))
            encoder->SetOutputFolder(folder);
    }
    HotkeyTable *hotkeys() override { return m_w.hotkeys(); }
    QStringList drives() const override
    {
        QStringList names;
        for (const platform::OpticalDrive &d : platform::listOpticalDrives())
            names << d.name;
        return names;
    }
    void resetOptions() override
    {
        ResetOptions(Settings::instance(), m_w);
        // The file is gone without a change signal: the player takes the defaults itself.
        m_w.player().SetReplayGain(readReplayGainConfig(Settings::instance()));
    }
    void switchLanguage(const QString &fileName) override
    {
        const auto previousKeys = captionKeys(Language::current().filePath());
        orva3::switchLanguage(paths::configFolder(), fileName, Settings::instance());
        options().langFile = fileName;
        for (QWidget *w : QApplication::topLevelWidgets())
            QCoreApplication::postEvent(w, new QEvent(QEvent::Type(QEvent::User + kMsgTranslate)));
        // The file managers' menus carry the program's texts: registering again writes the new ones.
        if (MenuModuleRegistered())
            SetMenuModuleRegistered(true);
        if (lacksCaptionsOf(previousKeys))
            showInfo(Msg(161));
    }

private:
    MainWindow &m_w;
};

void MainWindow::applyTaskbarButtons()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // Without a notification area the task bar is the only way back to a minimised player: the
    // buttons stay.
    const bool hide = options().hideFromTaskbar && trayAvailable();
    QList<QWidget *> windows{static_cast<QWidget *>(m_form)};
    for (skins::TSkinnedForm *companion : companions())
        windows << companion;
    for (QWidget *w : windows)
        if (w && w->testAttribute(Qt::WA_WState_Created))
            platform::setSkipTaskbar(uint32_t(w->winId()), hide);
}

void MainWindow::OpenOptions(const QString &page)
{
    if (!m_optionsHost)
        m_optionsHost = std::make_unique<MainOptionsHost>(*this);
    const bool existed = WindowRegistry::instance().find(QStringLiteral("OptionForm")) != nullptr;
    QWidget *w = WindowRegistry::instance().toolWindow(
        QStringLiteral("OptionForm"), [this] { return new forms::TOptionForm(*m_optionsHost); });
    auto *form = qobject_cast<forms::TOptionForm *>(w);
    if (!form)
        return;
    if (!page.isEmpty() || !existed)
        form->ShowPage(optionPageByName(page));
    // Asked from a modal window (the plugins window): the dialog must be usable above it.
    if (!existed && QApplication::activeModalWidget())
        form->setWindowModality(Qt::ApplicationModal);
    form->show();
    form->raise();
    form->activateWindow();
}

forms::TOptionForm *MainWindow::optionForm() const
{
    return WindowRegistry::instance().find<forms::TOptionForm>(QStringLiteral("OptionForm"));
}

} // namespace orva3::shell
