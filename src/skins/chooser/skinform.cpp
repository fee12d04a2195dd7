/*
 * Builds the skin chooser window and keeps it in step with the skin manager. The skin list holds
 * the built-in entry at index 0, followed by the package files from packageFiles(), each carrying
 * its path as item data. Choosing one runs selectSkin(), which first calls loadPreview() to load
 * the package into m_preview_package and fill the preview, name, author and theme list, then
 * applies it and records the path in settings. m_filling is raised around programmatic changes of
 * either list so that the change handlers ignore them. Palette and placement are settled when the
 * window is shown.
 */
#include "skins/chooser/skinform.h"

#include "base/apppaths.h"
#include "base/language.h"
#include "base/settings.h"
#include "base/textcodec.h"
#include "skins/engine/format/dib.h"
#include "skins/engine/skinmanager.h"
#include "skins/engine/skinnedform.h"
#include "skins/engine/skinpalette.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orva3::skins {

namespace {

// The user's packages (the plugins folder), then those an installation ships that the user has
// no package of the same name for: file name → path.
QList<std::pair<QString, QString>> packageFiles()
{
    // Each folder is listed by name ignoring case. A name already taken, compared without case, is
    // skipped, so the plugins folder, read first, wins: with Dark.o3sp there, an installed
    // dark.o3sp is left out.
    QList<std::pair<QString, QString>> files;
    const auto add = [&files](const QString &folder) {
        const QDir dir(folder);
        for (const QString &name :
             dir.entryList({QStringLiteral("*.o3sp")}, QDir::Files, QDir::Name | QDir::IgnoreCase)) {
            const bool known = std::any_of(files.begin(), files.end(), [&name](const auto &f) {
                return f.first.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (!known)
                files.append({name, dir.filePath(name)});
        }
    };
    add(paths::pluginsFolder());
    // The installation's skins folder is found relative to the executable's own folder, one level
    // up.
    add(QFileInfo(paths::executablePath()).absolutePath() + QStringLiteral("/../share/orva3/skins"));
    return files;
}

QString entryText(const TO3SPackage &package, const char *name, const QString &def)
{
    const auto entry = package.FindPreviewEntry(name);
    if (!entry)
        return def;
    // An entry that is missing or holds only whitespace gives def, so a blank AUTHOR still shows
    // the default author.
    const QString text = decodeLegacyText(entry->data()).trimmed();
    return text.isEmpty() ? def : text;
}

// A caption label with a name, so a language file reaches it.
QLabel *namedLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

} // namespace

QString TSkinForm::defaultAuthor()
{
    return QStringLiteral("O.R.V.A. team");
}

TSkinForm::TSkinForm(Settings *settings, std::function<void()> openOptions, QWidget *parent)
    : QWidget(parent, Qt::Window), m_settings(settings), m_openOptions(std::move(openOptions))
{
    setObjectName(QStringLiteral("SkinForm"));
    setWindowTitle(QStringLiteral("O.R.V.A. Skin control"));
    setAttribute(Qt::WA_DeleteOnClose); // closing the chooser frees it

    m_skins = new QComboBox(this);
    m_skins->setObjectName(QStringLiteral("ComboBox1"));
    m_themes = new QComboBox(this);
    m_themes->setObjectName(QStringLiteral("ComboBox2"));
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("Preview"));
    m_preview->setMinimumSize(240, 100);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameShape(QFrame::StyledPanel);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("NameLabel"));
    m_author = new QLabel(this);
    m_author->setObjectName(QStringLiteral("AuthorLabel"));
    m_dark = new QSlider(Qt::Horizontal, this);
    m_dark->setObjectName(QStringLiteral("DarkBar"));
    m_bright = new QSlider(Qt::Horizontal, this);
    m_bright->setObjectName(QStringLiteral("BrightBar"));
    // Ten positions, 0 to 9; a key or page step moves one.
    for (QSlider *s : {m_dark, m_bright}) {
        s->setRange(0, 9);
        s->setPageStep(1);
        s->setTickPosition(QSlider::TicksBelow);
    }
    m_refresh = new QPushButton(QStringLiteral("Обновить"), this);
    m_refresh->setObjectName(QStringLiteral("RefreshBtn"));
    m_options = new QPushButton(QStringLiteral("Настройки"), this);
    m_options->setObjectName(QStringLiteral("OptionsBtn"));
    // A way out that does not depend on the window manager drawing a frame.
    m_close = new QPushButton(QStringLiteral("Закрыть"), this);
    m_close->setObjectName(QStringLiteral("CloseBtn"));

    auto *grid = new QGridLayout;
    grid->addWidget(namedLabel(QStringLiteral("Label1"), QStringLiteral("Обложка:"), this), 0, 0);
    grid->addWidget(m_skins, 0, 1);
    grid->addWidget(m_refresh, 0, 2);
    grid->addWidget(m_preview, 1, 0, 1, 3);
    grid->addWidget(m_name, 2, 0, 1, 3);
    grid->addWidget(m_author, 3, 0, 1, 3);
    grid->addWidget(namedLabel(QStringLiteral("Label2"), QStringLiteral("Цветовая тема:"), this), 4, 0);
    grid->addWidget(m_themes, 4, 1, 1, 2);
    grid->addWidget(namedLabel(QStringLiteral("Label3"), QStringLiteral("Темнее:"), this), 5, 0);
    grid->addWidget(m_dark, 5, 1, 1, 2);
    grid->addWidget(namedLabel(QStringLiteral("Label4"), QStringLiteral("Светлее:"), this), 6, 0);
    grid->addWidget(m_bright, 6, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_options);
    buttons->addWidget(m_close);
    grid->addLayout(buttons, 7, 0, 1, 3);
    setLayout(grid);

    translateForm(this);

    TSkinManager &m = TSkinManager::instance();
    // Manager values are scaled by ten and rounded, so a darkness of 0.26 starts the slider at 3.
    m_dark->setValue(int(std::lround(m.darkness() * 10)));
    m_bright->setValue(int(std::lround(m.brightness() * 10)));

    // The list must be filled before the saved skin can be looked up in it.
    RefreshList();
    // The current skin is selected and previewed; the theme list shows the current theme.
    const QString current =
        m_settings ? m_settings->readString(QStringLiteral("MAIN"), QStringLiteral("SKIN")) : m.appliedFile();
    int index = 0;
    if (!current.isEmpty()) {
        // Only the file name of the saved path is matched, ignoring case. An empty setting or a
        // file no longer listed selects the built-in entry at 0.
        const int found = m_skins->findText(QFileInfo(current).fileName(), Qt::MatchFixedString);
        index = found < 0 ? 0 : found;
    }
    m_filling = true;
    m_skins->setCurrentIndex(index);
    m_filling = false;
    // loadPreview rebuilds the theme list for this skin, so the manager's current theme can only
    // be selected after it, and only when this skin has that many themes.
    loadPreview(index);
    if (m.themeNumber() >= 0 && m.themeNumber() < m_themes->count()) {
        m_filling = true;
        m_themes->setCurrentIndex(m.themeNumber());
        m_filling = false;
    }

    connect(m_skins, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_filling)
            selectSkin(i, true);
    });
    connect(m_themes, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!m_filling && i >= 0) {
            // A theme chosen by the user applies at once, and the palette is then refetched so the
            // chooser follows the new colours.
            TSkinManager::instance().SetColourTheme(i);
            followSkinColours();
        }
    });
    // A package applied from anywhere else also recolours the chooser.
    connect(&m, &TSkinManager::packageApplied, this, &TSkinForm::followSkinColours);
    // A drag applies the shading once the slider is released.
    connect(m_dark, &QSlider::sliderReleased, this, &TSkinForm::shadingReleased);
    connect(m_bright, &QSlider::sliderReleased, this, &TSkinForm::shadingReleased);
    // Keyboard changes count too (the key-up of the classic chooser).
    connect(m_dark, &QSlider::actionTriggered, this,
            [this] { QMetaObject::invokeMethod(this, &TSkinForm::shadingReleased, Qt::QueuedConnection); });
    // actionTriggered comes before the slider takes its new value, so both action connections
    // queue the call; it then reads the value after the slider has moved.
    connect(m_bright, &QSlider::actionTriggered, this,
            [this] { QMetaObject::invokeMethod(this, &TSkinForm::shadingReleased, Qt::QueuedConnection); });
    connect(m_refresh, &QPushButton::clicked, this, &TSkinForm::RefreshList);
    connect(m_options, &QPushButton::clicked, this, [this] {
        if (m_openOptions)
            m_openOptions();
    });
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    // A shortcut rather than a key handler: a focused list would take Esc for its type-ahead.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
}

TSkinForm::~TSkinForm() = default;

void TSkinForm::showEvent(QShowEvent *event)
{
    // Colours are refetched on every show, while placement happens only on the first.
    followSkinColours();
    placeOnFirstShow();
    QWidget::showEvent(event);
}

void TSkinForm::followSkinColours()
{
    setPalette(skinPalette(skinDataNear(nullptr), QApplication::palette()));
}

void TSkinForm::placeOnFirstShow()
{
    // m_placed is set before any early return. A window its opener moved, or one with nothing to
    // centre on, is therefore never repositioned on later shows.
    if (m_placed)
        return;
    m_placed = true;
    if (testAttribute(Qt::WA_Moved))
        return; // whoever opened it chose the place
    // Over the window it belongs to: its parent, else the main window, else the active one.
    QWidget *anchor = parentWidget() ? parentWidget()->window() : nullptr;
    // An anchor counts only while visible. A hidden or missing parent gives way to the manager's
    // form for key ORVA3, then to the active window if that is not the chooser itself.
    if (!anchor || !anchor->isVisible())
        anchor = TSkinManager::instance().formForKey(QStringLiteral("ORVA3"));
    if (!anchor || !anchor->isVisible()) {
        QWidget *active = QApplication::activeWindow();
        anchor = active && active != this && active->isVisible() ? active : nullptr;
    }
    QScreen *screen = anchor ? anchor->screen() : this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Without any screen, the available area stays empty: the anchor rect alone is used and no
    // clamping happens.
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QRect target = anchor ? anchor->frameGeometry() : available;
    // With neither an anchor nor a screen area there is nothing to centre on, and the window stays
    // where the system puts it.
    if (target.isEmpty())
        return;
    QRect r(QPoint(), frameGeometry().size()); // move() places the frame

    r.moveCenter(target.center());
    // Keep the whole window on the screen when the main window sits near an edge.
    if (!available.isEmpty()) {
        // Right and bottom are clamped before left and top, so a window larger than the screen
        // keeps its top-left corner visible. Example: 400 wide, centred at x 1850 on a 1920-wide
        // screen, it spans 1651 to 2050; clamping the right edge to 1919 moves the left edge to
        // 1520.
        r.moveRight(std::min(r.right(), available.right()));
        r.moveBottom(std::min(r.bottom(), available.bottom()));
        r.moveLeft(std::max(r.left(), available.left()));
        r.moveTop(std::max(r.top(), available.top()));
    }
    move(r.topLeft());
}

void TSkinForm::RefreshList()
{
    // Both selections are saved before the list is cleared. The skin is matched back by text
    // ignoring case, falling back to the built-in entry when its package is gone.
    const QString skin = m_skins->currentText();
    const int theme = m_themes->currentIndex();
    // m_filling silences the index changes that clear() and the refill emit, so neither reloads a
    // preview nor applies a skin.
    m_filling = true;
    m_skins->clear();
    // Index 0 is the built-in skin and carries no path; every later entry stores its path as item
    // data.
    m_skins->addItem(Msg(101, QStringLiteral("(По умолчанию)")));
    for (const auto &[name, path] : packageFiles())
        m_skins->addItem(name, path);
    const int found = m_skins->findText(skin, Qt::MatchFixedString);
    m_skins->setCurrentIndex(found < 0 ? 0 : found);
    // The theme list is not rebuilt here, so the saved index is restored only while it is still
    // valid.
    if (theme >= 0 && theme < m_themes->count())
        m_themes->setCurrentIndex(theme);
    m_filling = false;
}

void TSkinForm::loadPreview(int index)
{
    QByteArray bytes;
    // Index 0, or -1 for an empty list, previews the built-in package. A file that cannot be
    // opened leaves the bytes empty.
    if (index <= 0) {
        bytes = builtinSkinPackage();
    } else {
        QFile f(m_skins->itemData(index).toString());
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The member is reset before opening and again after a failed open. A broken package therefore
    // previews as empty: no picture, no themes, and the default name and author.
    m_preview_package = TO3SPackage{};
    if (!m_preview_package.OpenPackage(buffer))
        m_preview_package = TO3SPackage{};
    QPixmap preview;
    if (const auto entry = m_preview_package.FindPreviewEntry("Preview.bmp")) {
        const QImage image = dib::decode(entry->data());
        if (!image.isNull())
            preview = QPixmap::fromImage(image);
    }
    // The picture is only ever scaled down, and never below 240 wide: a 320-wide preview in a
    // label 200 wide is scaled to 240.
    if (!preview.isNull() && preview.width() > m_preview->width())
        preview = preview.scaledToWidth(std::max(240, m_preview->width()), Qt::SmoothTransformation);
    m_preview->setPixmap(preview);
    m_filling = true;
    m_themes->clear();
    const QString themes = entryText(m_preview_package, "COLORTHEMES", QString());
    // COLORTHEMES lists one theme per line, with any line ending, and blank lines are skipped. The
    // list index is what the handlers pass to SetColourTheme.
    for (const QString &line :
         themes.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts))
        m_themes->addItem(line.trimmed());
    if (m_themes->count() > 0)
        m_themes->setCurrentIndex(0);
    m_filling = false;
    m_author->setText(entryText(m_preview_package, "AUTHOR", defaultAuthor()));
    m_name->setText(entryText(m_preview_package, "NAME", QStringLiteral("O.R.V.A. 3")));
}

void TSkinForm::selectSkin(int index, bool byUser)
{
    // The preview is loaded in both cases; only a user's choice applies the skin and writes the
    // setting.
    loadPreview(index);
    if (!byUser)
        return;
    TSkinManager &m = TSkinManager::instance();
    if (index <= 0) {
        // The built-in skin is stored as an empty SKIN value, which the constructor reads back as
        // the entry at index 0.
        m.ApplyBuiltinPackage();
        if (m_settings)
            m_settings->writeString(QStringLiteral("MAIN"), QStringLiteral("SKIN"), QString());
    } else {
        const QString path = m_skins->itemData(index).toString();
        if (m_settings)
            m_settings->writeString(QStringLiteral("MAIN"), QStringLiteral("SKIN"), path);
        m.ApplySkinFile(path);
    }
    // loadPreview has just refilled the theme list and selected its first entry, so a skin that
    // has themes starts on theme 0.
    if (m_themes->currentIndex() >= 0)
        m.SetColourTheme(m_themes->currentIndex());
}

void TSkinForm::shadingReleased()
{
    // Slider positions 0 to 9 go to the manager as they are, and the palette is refetched to
    // match.
    TSkinManager::instance().SetSkinShading(m_dark->value(), m_bright->value());
    followSkinColours();
}

} // namespace orva3::skins
