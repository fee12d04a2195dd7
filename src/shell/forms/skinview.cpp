/*
 * Owns the five windows through unique_ptr, fills them with fixed sample content, lays them out
 * around an origin and draws any one of them into an image. create must come before fillSamples
 * and arrange, since both dereference every pointer. renderWindow works on any widget and cuts a
 * skinned form to its current mask.
 */
#include "shell/forms/skinview.h"

#include "skins/engine/formparts.h"
#include "skins/engine/skinnedform.h"

#include <QPainter>

namespace orva3::forms {

SkinViewWindows SkinViewWindows::create()
{
    SkinViewWindows w;
    w.main = std::make_unique<TQELMForm>();
    w.mediaLibrary = std::make_unique<TMediaLibForm>();
    w.playlist = std::make_unique<TPLSForm>();
    w.equalizer = std::make_unique<TEQUAForm>();
    w.visualMenu = std::make_unique<TVisualMenu>();
    // The unique_ptr deletes the menu; if closing also deleted it, it would be freed a second time
    // when the struct goes away.
    w.visualMenu->setAttribute(Qt::WA_DeleteOnClose, false); // owned here
    return w;
}

void SkinViewWindows::fillSamples()
{
    main->InfoLabel->setText(QStringLiteral("Nadia Vell — Northern Lights"));
    main->TimeLabel->setText(QStringLiteral("00:01:47"));
    main->SampleRate->setText(QStringLiteral("44.0 KHz"));
    main->BitRate->setText(QStringLiteral("320 Kbps"));
    main->TrackPosition->setValue(38);
    main->Balance->setValue(0);
    main->PlsBtn->setChecked(true);
    main->equa->setChecked(true);
    main->replay->setChecked(true);

    const QStringList titles{QStringLiteral("[04:12] Nadia Vell - Northern Lights"),
                             QStringLiteral("[03:58] The Quiet Hours - Paper Boats"),
                             QStringLiteral("[05:21] Orbital Drift - Satellite Hymn"),
                             QStringLiteral("[02:47] Marta Kos - Lantern"),
                             QStringLiteral("[06:03] Slow Rivers - Delta"),
                             QStringLiteral("[03:33] Nadia Vell - Winter Glass"),
                             QStringLiteral("[04:40] Field Notes - Morning Train"),
                             QStringLiteral("[03:05] Echo Park Trio - Blue Hour"),
                             QStringLiteral("[07:12] Aurora Lane - Long Way Home")};
    // Every row is checked except index 4, the fifth title, so an unchecked row shows too; row 2
    // then becomes current.
    for (int i = 0; i < titles.size(); ++i)
        playlist->PlayList->addCheckedItem(titles[i], i != 4);
    playlist->PlayList->setCurrentRow(2);
    playlist->PlayLists->addItems(
        {QStringLiteral("Default"), QStringLiteral("Evening"), QStringLiteral("Radio")});
    playlist->InfoPanel->setText(QStringLiteral("84.2 MB / 9 файлов"));
    playlist->PLSInfo->setText(QStringLiteral("00:40:31"));

    equalizer->EffectList->addItems(
        {QStringLiteral("Chorus"), QStringLiteral("Echo"), QStringLiteral("Reverb")});
    // Both loops assume exactly ten band sliders and ten effect sliders.
    const int gains[10] = {40, 65, 30, 0, -20, -10, 25, 55, 70, 60};
    for (int i = 0; i < 10; ++i)
        equalizer->Sliders[i]->setValue(gains[i]);
    const int effects[10] = {50, 30, 70, 50, 45, 60, 50, 50, 50, 50};
    for (int i = 0; i < 10; ++i)
        equalizer->Effects[i]->setValue(effects[i]);

    mediaLibrary->FileNAmeL->setText(QStringLiteral("northern_lights.ogg"));
    mediaLibrary->TitleL->setText(QStringLiteral("Northern Lights"));
    mediaLibrary->AlbumL->setText(QStringLiteral("Polar Nights"));
    mediaLibrary->AuthorL->setText(QStringLiteral("Nadia Vell"));
    mediaLibrary->GenreL->setText(QStringLiteral("Ambient"));
    mediaLibrary->DuractionL->setText(QStringLiteral("00:04:12"));
    mediaLibrary->SizeL->setText(QStringLiteral("9.6 MB"));
    mediaLibrary->BitRateL->setText(QStringLiteral("320 kbps"));
    mediaLibrary->SampleRateL->setText(QStringLiteral("44.0 KHz"));
    mediaLibrary->AudDrvL->setText(QStringLiteral("Vorbis"));
    mediaLibrary->VidDrvL->setText(QStringLiteral("—"));

    visualMenu->Label2->setText(QStringLiteral("Spectrum"));
}

void SkinViewWindows::arrange(const QPoint &origin)
{
    main->move(origin);
    // With origin (40,40) and a main window 136 high, the equalizer's top lands at 176; the
    // playlist gets height 250 before it is placed below both.
    equalizer->move(origin + QPoint(0, main->height()));
    playlist->resize(playlist->width(), 250);
    playlist->move(origin + QPoint(0, main->height() + equalizer->height()));
    mediaLibrary->resize(360, 262);
    // With a 12-pixel gap and a main window 340 wide, the library sits at x 392, and the
    // visualisation menu below it at y 40 + 262 + 12 = 314.
    mediaLibrary->move(origin + QPoint(main->width() + 12, 0));
    visualMenu->move(origin + QPoint(main->width() + 12, mediaLibrary->height() + 12));
}

QList<QWidget *> SkinViewWindows::all() const
{
    return {main.get(), equalizer.get(), playlist.get(), mediaLibrary.get(), visualMenu.get()};
}

QImage renderWindow(QWidget *window, qreal devicePixelRatio)
{
    // The buffer is in device pixels but carries the ratio, so painting stays in logical
    // coordinates: a 340×136 window at ratio 2 gives a 680×272 image.
    QImage image(window->size() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    {
        // The painter has its own block so it ends before the image is read again.
        QPainter p(&image);
        window->render(&p, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    // Cut to the window's shape, as a screen shows it.
    if (auto *form = qobject_cast<skins::TSkinnedForm *>(window)) {
        const QRegion mask = form->skinForm()->currentMask();
        // An empty mask skips the cut and keeps the whole rectangle.
        if (!mask.isEmpty()) {
            QImage cut(image.size(), QImage::Format_ARGB32_Premultiplied);
            cut.setDevicePixelRatio(devicePixelRatio);
            cut.fill(Qt::transparent);
            QPainter p(&cut);
            p.setClipRegion(mask);
            p.drawImage(0, 0, image);
            p.end();
            image = cut;
        }
    }
    // Returned with straight, non-premultiplied alpha.
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace orva3::forms
