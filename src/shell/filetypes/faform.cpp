/*
 * Runs a five-page wizard in a QStackedWidget that builds one file-type association and hands it
 * to `ShellRegistration`. Next and Back move through the pages via `showPage`. Next on the last
 * page turns the typed values into a `TTypeInfo` with `TypeRecord`, backs up and registers it
 * through `AssociateRecord`, then accepts. The icon path and index fields feed a live preview
 * through `IconFileFor`. The registration is held by reference, so it must outlive the dialog.
 */
#include "faform.h"

#include "base/dialogs.h"
#include "base/language.h"
#include "shell/filetypes/shellregistration.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orva3::forms {

namespace {

template <class W> W *named(W *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Creates a page widget and hands its new vertical layout back through the reference. The
// constructor reuses one layout variable for every page.
QWidget *page(QVBoxLayout *&layout)
{
    auto *w = new QWidget;
    layout = new QVBoxLayout(w);
    return w;
}

} // namespace

TFAForm::TFAForm(const shell::ShellRegistration &registration, QWidget *parent)
    : QDialog(parent), m_registration(registration)
{
    setObjectName(QStringLiteral("FAForm"));
    setWindowTitle(QStringLiteral("Новый тип файла"));
    // The dialog deletes itself once closed, including after `accept` on the last page.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *root = new QVBoxLayout(this);
    Pages = named(new QStackedWidget, "Pages");
    root->addWidget(Pages);

    QVBoxLayout *l;
    QWidget *intro = page(l);
    auto *introText = named(
        new QLabel(QStringLiteral("Данный мастер позволит ассоциировать новый тип файлов с O.R.V.A. 3 PRO")),
        "Label1");
    introText->setWordWrap(true);
    l->addWidget(introText);
    l->addStretch();
    Pages->addWidget(intro);

    QWidget *names = page(l);
    l->addWidget(named(new QLabel(QStringLiteral("Расширение : ")), "Label2"));
    ExtEdit = named(new QLineEdit(QStringLiteral(".mp3")), "ExtEdit");
    l->addWidget(ExtEdit);
    l->addWidget(named(new QLabel(QStringLiteral("Имя типа файла:")), "Label3"));
    NameEdit = named(new QLineEdit(QStringLiteral("O.R.V.A. MP3 File")), "NameEdit");
    l->addWidget(NameEdit);
    l->addStretch();
    Pages->addWidget(names);

    QWidget *kind = page(l);
    auto *kindGroup = named(new QGroupBox(QStringLiteral(" Тип файла: ")), "TypeGroup");
    auto *kl = new QVBoxLayout(kindGroup);
    AudioType = named(new QRadioButton(QStringLiteral("Аудио файл")), "AudioType");
    VideoType = named(new QRadioButton(QStringLiteral("Видео файл")), "VideoType");
    PlaylistType = named(new QRadioButton(QStringLiteral("Плэйлист")), "PlaylistType");
    AudioType->setChecked(true);
    kl->addWidget(AudioType);
    kl->addWidget(VideoType);
    kl->addWidget(PlaylistType);
    l->addWidget(kindGroup);
    l->addStretch();
    Pages->addWidget(kind);

    QWidget *command = page(l);
    l->addWidget(named(new QLabel(QStringLiteral("Название команды в контекстном меню:")), "Label4"));
    CommandEdit = named(new QLineEdit(QStringLiteral("Open with O.R.V.A.")), "CommandEdit");
    l->addWidget(CommandEdit);
    l->addStretch();
    Pages->addWidget(command);

    QWidget *icon = page(l);
    l->addWidget(named(new QLabel(QStringLiteral("Адрес иконки:")), "Label5"));
    auto *row = new QHBoxLayout;
    // Starts from the registration's icon-set folder. With a folder, the index picks one of its
    // four icons; with a single file, the index is ignored by `IconFileFor`.
    IconEdit = named(new QLineEdit(registration.iconSet()), "IconEdit");
    IconBrowse = named(new QPushButton(QStringLiteral("...")), "IconBrowse");
    row->addWidget(IconEdit);
    row->addWidget(IconBrowse);
    l->addLayout(row);
    row = new QHBoxLayout;
    row->addWidget(named(new QLabel(QStringLiteral("Индекс иконки:")), "Label6"));
    IconIndex = named(new QSpinBox, "IconIndex");
    // 0 to 3 matches the four names of the icon set.
    IconIndex->setRange(0, 3);
    row->addWidget(IconIndex);
    IconPreview = named(new QLabel, "IconPreview");
    IconPreview->setFixedSize(48, 48);
    IconPreview->setAlignment(Qt::AlignCenter);
    row->addWidget(IconPreview);
    row->addStretch();
    l->addLayout(row);
    l->addStretch();
    Pages->addWidget(icon);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BackBtn = named(new QPushButton(QStringLiteral("Назад")), "BackBtn");
    NextBtn = named(new QPushButton(QStringLiteral("Далее")), "NextBtn");
    CancelBtn = named(new QPushButton(QStringLiteral("Отмена")), "CancelBtn");
    buttons->addWidget(BackBtn);
    buttons->addWidget(NextBtn);
    buttons->addWidget(CancelBtn);
    root->addLayout(buttons);

    connect(NextBtn, &QPushButton::clicked, this, &TFAForm::NextClick);
    connect(BackBtn, &QPushButton::clicked, this, &TFAForm::BackClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(IconEdit, &QLineEdit::textChanged, this, &TFAForm::updatePreview);
    connect(IconIndex, &QSpinBox::valueChanged, this, &TFAForm::updatePreview);
    connect(IconBrowse, &QPushButton::clicked, this, [this] {
        // The chooser opens in the folder of whatever the field holds. Only the first chosen file
        // is used.
        const QStringList files = dialogs().chooseOpenFiles(
            QStringLiteral("Адрес иконки:"), QFileInfo(IconEdit->text()).absolutePath(),
            {{QStringLiteral("Icons"), QStringLiteral("*.svg;*.png;*.xpm")}}, false);
        if (!files.isEmpty())
            IconEdit->setText(files.first());
    });

    // `showPage` must run after `BackBtn` exists, since it enables or disables it. The explicit
    // `updatePreview` call is needed because the initial `IconEdit` text was set before
    // `textChanged` was connected.
    translateForm(this);
    showPage(0);
    updatePreview();
    resize(460, 260);
}

int TFAForm::pageIndex() const
{
    return Pages->currentIndex();
}

void TFAForm::showPage(int index)
{
    Pages->setCurrentIndex(index);
    // Back is disabled on the first page. Next stays enabled everywhere, because on the last page
    // it means finish.
    BackBtn->setEnabled(index > 0);
}

void TFAForm::NextClick()
{
    // `kPageCount` must equal the number of pages added in the constructor, or finishing would
    // happen on the wrong page.
    if (pageIndex() == kPageCount - 1) {
        registerType();
        accept();
        return;
    }
    showPage(pageIndex() + 1);
}

void TFAForm::BackClick()
{
    if (pageIndex() > 0)
        showPage(pageIndex() - 1);
}

void TFAForm::updatePreview()
{
    // Builds the same "file,index" reference that `TypeRecord` stores, so the preview shows what
    // will be registered. An unresolvable reference clears the preview.
    const QString file =
        shell::IconFileFor(IconEdit->text() + QLatin1Char(',') + QString::number(IconIndex->value()));
    IconPreview->setPixmap(file.isEmpty() ? QPixmap() : QIcon(file).pixmap(40, 40));
}

shell::TTypeInfo TFAForm::TypeRecord() const
{
    shell::TTypeInfo t;
    // Trimmed and dotted, so " MP3" becomes ".MP3". An empty field stays empty, and `registerType`
    // then registers nothing.
    QString ext = ExtEdit->text().trimmed();
    if (!ext.isEmpty() && !ext.startsWith(QLatin1Char('.')))
        ext.prepend(QLatin1Char('.')); // a glob needs the dot: "mp3" means ".mp3"
    t.Extension = ext;
    t.Description = NameEdit->text();
    t.Icon = IconEdit->text() + QLatin1Char(',') + QString::number(IconIndex->value());
    // Video wins over playlist only through the radio order. A checked Playlist falls to
    // "application".
    const QString category = AudioType->isChecked()   ? QStringLiteral("audio")
                             : VideoType->isChecked() ? QStringLiteral("video")
                                                      : QStringLiteral("application");
    t.MimeType = shell::ShellRegistration::MimeTypeFor(ext, category);
    // One entry per extension the wizard registered, like the type's own class.
    QString id;
    // Keeps ASCII letters and digits of the lower-cased extension. For example, ".MP3" gives "mp3"
    // and the ProgID "orva3-type-mp3.desktop". An extension with none of these gets "x".
    for (QChar c : ext.toLower())
        if (c.isLetterOrNumber() && c.unicode() < 128)
            id += c;
    t.ProgID = QStringLiteral("orva3-type-") + (id.isEmpty() ? QStringLiteral("x") : id) +
               QStringLiteral(".desktop");
    // The verb is the clock time, as "ORVA3_" plus hhmmss, taken when the record is built.
    t.Verbs << QStringLiteral("ORVA3_") + QTime::currentTime().toString(QStringLiteral("hhmmss"));
    t.Names << CommandEdit->text();
    // Playlists get the "P" command letter; audio and video get "F".
    t.Commands << m_registration.command(
        PlaylistType->isChecked() ? QStringLiteral("P") : QStringLiteral("F"), QStringLiteral("%f"));
    return t;
}

void TFAForm::registerType()
{
    const shell::TTypeInfo t = TypeRecord();
    if (t.Extension.isEmpty())
        return;
    // Each registration gets a fresh time-stamped backup file. With no session set passed, only
    // that file decides whether the extension was already backed up.
    m_registration.AssociateRecord(t, shell::ShellRegistration::BackupStamp() + QStringLiteral(".cfg"),
                                   nullptr);
}

} // namespace orva3::forms
