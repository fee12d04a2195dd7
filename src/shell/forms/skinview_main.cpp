// orva3-skinview: shows the five skinned windows so their looks can be checked.
//   orva3-skinview [--package FILE.o3sp] [--theme N] [--dark TENTHS] [--bright TENTHS]
//                  [--rollup] [--chooser] [--screenshot DIR [--scale 1|2]] [--pictures DIR]
// Without --package the built-in skin is used. With --screenshot each window is written to
// DIR/<form>.png and the program exits.
#include "shell/forms/skinview.h"
#include "skins/engine/formparts.h"

#include "skins/chooser/skinform.h"
#include "skins/engine/skinmanager.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <cstdio>

using namespace orva3;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows the skinned windows of O.R.V.A. 3"));
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("package"), QStringLiteral("Skin package to apply."), QStringLiteral("file")});
    parser.addOption({QStringLiteral("theme"), QStringLiteral("Colour theme number."), QStringLiteral("n")});
    parser.addOption(
        {QStringLiteral("dark"), QStringLiteral("Darkness in tenths (0-9)."), QStringLiteral("d")});
    parser.addOption(
        {QStringLiteral("bright"), QStringLiteral("Brightness in tenths (0-9)."), QStringLiteral("b")});
    parser.addOption({QStringLiteral("rollup"), QStringLiteral("Roll the windows up.")});
    parser.addOption({QStringLiteral("grab-screen"),
                      QStringLiteral("Show the windows, then write the whole screen to FILE and exit."),
                      QStringLiteral("file")});
    parser.addOption(
        {QStringLiteral("page"), QStringLiteral("Media library page (0-3)."), QStringLiteral("n")});
    parser.addOption({QStringLiteral("chooser"), QStringLiteral("Open the skin chooser too.")});
    parser.addOption({QStringLiteral("screenshot"), QStringLiteral("Write each window to DIR and exit."),
                      QStringLiteral("dir")});
    parser.addOption({QStringLiteral("pictures"),
                      QStringLiteral("Write every window's skin pictures to DIR and exit."),
                      QStringLiteral("dir")});
    parser.addOption({QStringLiteral("scale"), QStringLiteral("Pixel ratio of screenshots."),
                      QStringLiteral("n"), QStringLiteral("1")});
    // process() handles --help and rejects unknown options itself, ending the program there,
    // before any skin or window exists.
    parser.process(app);

    skins::TSkinManager &skins = skins::TSkinManager::instance();
    if (parser.isSet(QStringLiteral("package"))) {
        // A package that cannot be applied ends the run with status 1 before any window is made.
        if (!skins.ApplySkinFile(parser.value(QStringLiteral("package")))) {
            std::fprintf(stderr, "orva3-skinview: cannot read %s\n",
                         qPrintable(parser.value(QStringLiteral("package"))));
            return 1;
        }
    } else {
        skins.ApplyBuiltinPackage();
    }
    forms::SkinViewWindows windows = forms::SkinViewWindows::create();
    windows.fillSamples();
    windows.arrange();
    if (parser.isSet(QStringLiteral("page")))
        windows.mediaLibrary->TabBox->setCurrentRow(parser.value(QStringLiteral("page")).toInt());
    if (parser.isSet(QStringLiteral("theme")))
        skins.SetColourTheme(parser.value(QStringLiteral("theme")).toInt());
    // Shading is always applied: when --dark or --bright is not given, its value converts to 0.
    skins.SetSkinShading(parser.value(QStringLiteral("dark")).toInt(),
                         parser.value(QStringLiteral("bright")).toInt());
    // The windows are shown before rolling up and before any capture, so the rolled state and the
    // geometries read below come from shown windows.
    for (QWidget *w : windows.all())
        w->show();
    // Only the main, equalizer and playlist windows roll up; any other window from all() keeps its
    // full size.
    if (parser.isSet(QStringLiteral("rollup"))) {
        windows.main->skinForm()->setRolledUp(true);
        windows.equalizer->skinForm()->setRolledUp(true);
        windows.playlist->skinForm()->setRolledUp(true);
    }
    if (parser.isSet(QStringLiteral("pictures"))) {
        // The pictures as the skin data holds them now (themed and shaded), for skin authors.
        QDir dir(parser.value(QStringLiteral("pictures")));
        dir.mkpath(QStringLiteral("."));
        for (QWidget *w : windows.all()) {
            // Each window from all() is cast to TSkinnedForm to reach its skin data.
            const auto *data = static_cast<skins::TSkinnedForm *>(w)->skinData();
            // File names are the object name plus an underscore: for example picture, inactive,
            // rollup, then 0, 1 and on for each entry of pictures().
            const QString base = w->objectName() + u'_';
            data->picture().save(dir.filePath(base + QStringLiteral("picture.png")));
            data->inactivePicture().save(dir.filePath(base + QStringLiteral("inactive.png")));
            data->rollUpPicture().save(dir.filePath(base + QStringLiteral("rollup.png")));
            for (int i = 0; i < data->pictures().size(); ++i)
                data->pictures()[i].save(dir.filePath(base + QString::number(i) + QStringLiteral(".png")));
        }
        // --pictures returns here, so when it is given, --screenshot and --grab-screen are never
        // looked at.
        return 0;
    }
    if (parser.isSet(QStringLiteral("screenshot"))) {
        QDir dir(parser.value(QStringLiteral("screenshot")));
        dir.mkpath(QStringLiteral("."));
        // The scale is held between 1 and 3: "--scale 5" gives 3, and text that is not a number
        // converts to 0 and gives 1.
        const qreal scale = std::clamp(parser.value(QStringLiteral("scale")).toDouble(), 1.0, 3.0);
        // Pending show and roll-up events run first, so the geometries used below are up to date.
        QApplication::processEvents();
        QRect all;
        // Uniting with the initially null rectangle gives the first geometry, so all ends as the
        // bounding box of every window.
        for (QWidget *w : windows.all())
            all = all.united(w->geometry());
        // The image is made in device pixels and its pixel ratio set, so painting works in window
        // coordinates: a 500×300 box at scale 2 gives a 1000×600 image.
        QImage desk(all.size() * scale, QImage::Format_ARGB32);
        desk.setDevicePixelRatio(scale);
        desk.fill(QColor(0x3b, 0x41, 0x4d));
        QPainter p(&desk);
        for (QWidget *w : windows.all()) {
            const QImage shot = forms::renderWindow(w, scale);
            shot.save(dir.filePath(w->objectName() + QStringLiteral(".png")));
            // Offsetting by the box's top-left puts the leftmost and topmost windows at the image
            // edge, keeping their places relative to each other.
            p.drawImage(w->geometry().topLeft() - all.topLeft(), shot);
        }
        p.end();
        desk.save(dir.filePath(QStringLiteral("all.png")));
        // The chooser is written only as its own file, not into all.png, and as a local object it
        // goes away when main returns.
        if (parser.isSet(QStringLiteral("chooser"))) {
            skins::TSkinForm chooser(nullptr);
            chooser.show();
            QApplication::processEvents();
            forms::renderWindow(&chooser, scale).save(dir.filePath(QStringLiteral("SkinForm.png")));
        }
        return 0;
    }
    if (parser.isSet(QStringLiteral("grab-screen"))) {
        // What a real display shows (window shapes included), once the windows have settled.
        const QString file = parser.value(QStringLiteral("grab-screen"));
        // Without a return here, the flow goes on to the optional chooser and the event loop, and
        // this timer later ends that loop with status 0, or 1 when there is no screen or the save
        // fails.
        QTimer::singleShot(800, &app, [file] {
            QScreen *screen = QGuiApplication::primaryScreen();
            const bool ok = screen && screen->grabWindow(0).save(file);
            QCoreApplication::exit(ok ? 0 : 1);
        });
    }
    if (parser.isSet(QStringLiteral("chooser"))) {
        auto *chooser = new skins::TSkinForm(nullptr);
        // The chooser has no parent and opens 560 pixels below the main window's top-left corner.
        chooser->move(windows.main->x(), windows.main->y() + 560);
        chooser->show();
    }
    return app.exec();
}
