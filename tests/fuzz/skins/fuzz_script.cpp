// Skin scripts from outside over a small window tree: statements, nested calls, events, script
// objects, moved controls, and the reset a new package makes.
#include "skins/package/o3spackage.h"
#include "skins/script/componentowner.h"
#include "skins/script/skinscript.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QtEndian>

using namespace orva3::skins;
using orva3::CommandTable;

namespace {

QByteArray storedPackage(const QList<std::pair<QByteArray, QByteArray>> &entries)
{
    QByteArray out("O3SN");
    auto le32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    le32(quint32(entries.size()));
    for (const auto &[name, data] : entries) {
        QByteArray field = name;
        field.resize(32, '\0');
        out += field;
        le32(quint32(data.size()));
        le32(quint32(data.size()));
        out += data;
    }
    return out;
}

std::shared_ptr<TO3SPackage> makePackage()
{
    auto package = std::make_shared<TO3SPackage>();
    QBuffer buffer;
    buffer.setData(storedPackage({
        {"S1", "CLICKEVENT(\"SCRIPT.E1\");CHANGEPROPERTY(\"QELMForm.Play\",\"Left\",PLUS(\"1\",\"2\"));"},
        {"S2", "CREATEOBJ(\"QELMForm.Panel1\",\"B\",\"B1\",\"SCRIPT.E2\");FREEOBJ(\"B1\");"},
        {"ORVA3RURESIZE", "<Play(-28:20:0:0)>"},
        {"Glyph.bmp", "BM not really"},
    }));
    buffer.open(QIODevice::ReadOnly);
    (void)package->OpenPackage(buffer);
    return package;
}

} // namespace

// Widgets come and go through Qt's caches, so allocations and frees never balance within one
// input and libFuzzer would run a full leak scan after every input (about 50 ms each). Objects
// the interpreter forgot would stay reachable through Qt's widget list anyway, which a leak
// scan cannot see; the unit tests check that script objects are destroyed.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=0";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt warns about absurd sizes and offscreen pop-ups; thousands of lines a second only slow the run.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    static QApplication app(*argc, *argv);
    // Load fonts and styles before the first input, so no input pays for or owns them.
    QPushButton warmUp(QStringLiteral("warm up"));
    (void)warmUp.sizeHint();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::shared_ptr<TO3SPackage> package = makePackage();
    // A fresh tree each time, so what one input renames or moves cannot steer the next.
    auto main = std::make_unique<QWidget>();
    main->setObjectName(QStringLiteral("QELMForm"));
    auto *play = new QPushButton(main.get());
    play->setObjectName(QStringLiteral("Play"));
    auto *panel = new QWidget(main.get());
    panel->setObjectName(QStringLiteral("Panel1"));
    auto *label = new QLabel(panel);
    label->setObjectName(QStringLiteral("Info"));
    auto *menu = new QMenu(main.get());
    menu->setObjectName(QStringLiteral("PopupMenu1"));
    auto pls = std::make_unique<QWidget>();
    pls->setObjectName(QStringLiteral("PLSForm"));
    auto *list = new QWidget(pls.get());
    list->setObjectName(QStringLiteral("PlayList"));
    // Scripts may show the windows; painting them under the sanitizers would only slow the run.
    for (QWidget *w : {main.get(), pls.get(), static_cast<QWidget *>(menu)})
        w->setAttribute(Qt::WA_DontShowOnScreen);
    ownership::addApplicationComponent(main.get());
    ownership::addApplicationComponent(pls.get());
    {
        script::SkinScriptInterpreter interpreter;
        interpreter.setPackage(package);
        int clicks = 0;
        CommandTable commands;
        commands.add(QStringLiteral("PLAYCLICK"), [&] { ++clicks; });
        interpreter.windowCommands().registerWindow(QStringLiteral("QELMFORM"), nullptr, commands);
        const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
        interpreter.RunScript(text);
        interpreter.RaiseScriptEvent(QStringLiteral("E1"));
        interpreter.RaiseScriptEvent(QStringLiteral("E2"));
        interpreter.ResetForNewPackage();
        menu->hide();
    }
    // What the event loop would deliver: without it the posted-event list only grows.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
