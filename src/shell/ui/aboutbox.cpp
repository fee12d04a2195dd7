/*
 * Builds the about dialog as a vertical stack of the program icon, the enlarged bold title, the
 * version, the author line and a clickable web link, with an OK button at the bottom that accepts
 * the dialog.
 */
#include "aboutbox.h"

#include "shell/startup/handover.h"
#include "shell/ui/appicon.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace orva3::shell {

TORVAAbout::TORVAAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ORVAAbout"));
    // The dialog deletes itself when closed, so start-up can exec a newly allocated one without
    // keeping or freeing the pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kApplicationTitle);
    setWindowIcon(programIcon());

    auto *layout = new QVBoxLayout(this);
    auto *icon = new QLabel(this);
    icon->setPixmap(programIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignHCenter);
    auto *title = new QLabel(kApplicationTitle, this);
    title->setObjectName(QStringLiteral("Title"));
    title->setAlignment(Qt::AlignHCenter);
    QFont big = title->font();
    // Scales the label's default size, for example 9 points to 12.6.
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);
    auto *version = new QLabel(kVersionText, this);
    version->setObjectName(QStringLiteral("Version"));
    version->setAlignment(Qt::AlignHCenter);
    auto *author = new QLabel(QStringLiteral("The ORVA3 developers"), this);
    author->setObjectName(QStringLiteral("Author"));
    author->setAlignment(Qt::AlignHCenter);
    // The same page address fills both the href and the visible text, since %1 appears twice.
    auto *link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(kWebPage), this);
    link->setObjectName(QStringLiteral("Link"));
    link->setAlignment(Qt::AlignHCenter);
    // Makes the link clickable; the activated address is then opened by the desktop's default
    // handler.
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(link, &QLabel::linkActivated, this,
            [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    // The casts give the initializer list a single element type, QWidget pointers.
    for (QWidget *w :
         {static_cast<QWidget *>(icon), static_cast<QWidget *>(title), static_cast<QWidget *>(version),
          static_cast<QWidget *>(author), static_cast<QWidget *>(link)})
        layout->addWidget(w);
    layout->addWidget(buttons);
}

} // namespace orva3::shell
