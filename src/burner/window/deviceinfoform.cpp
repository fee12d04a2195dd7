/*
 * Builds a read-only dialog of one drive's capabilities: one checkbox for each read or write
 * feature, laid out in a grid, plus the drive's name and its fastest write and read speeds shown
 * as multiples of single CD speed.
 */
#include "deviceinfoform.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace orva3::forms {

QString speedFactorText(int kBs)
{
    // 176.4 kB/s is the single-speed CD audio rate, and the result is rounded to the nearest whole
    // multiple: 7056 gives 40x and 7144 gives 40x. A negative speed is clamped to zero, so it
    // shows "0x".
    return QString::number(std::lround(std::max(kBs, 0) / 176.4)) + QLatin1Char('x');
}

TForm2::TForm2(const burner::DriveEntry &drive, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("O.R.V.A. 3 Device Info"));
    const burner::DriveCaps &c = drive.caps;
    // The order of these 17 rows sets both the grid position and the CheckBoxN name of each box.
    const std::pair<const char *, bool> rows[] = {{"Read CDR", c.readCdr},
                                                  {"Read CDRW", c.readCdrw},
                                                  {"Read DVD-R", c.readDvdr},
                                                  {"Read DVD-RW", c.readDvdrw},
                                                  {"Read DVD-RAM", c.readDvdram},
                                                  {"Read DVD+R", c.readDvdPlusR},
                                                  {"Read DVD+RW", c.readDvdPlusRw},
                                                  {"Read DVD", c.readDvd},
                                                  {"Write CDR", c.writeCdr},
                                                  {"Write CDRW", c.writeCdrw},
                                                  {"Write DVD-R", c.writeDvdr},
                                                  {"Write DVD-RW", c.writeDvdrw},
                                                  {"Write DVD-RAM", c.writeDvdram},
                                                  {"Write DVD+R", c.writeDvdPlusR},
                                                  {"Write DVD+RW", c.writeDvdPlusRw},
                                                  {"Write Test", c.writeTest},
                                                  {"Underrun Protection", c.underrunProtection}};
    auto *grid = new QGridLayout;
    int n = 0;
    for (const auto &[caption, on] : rows) {
        auto *box = new QCheckBox(QString::fromLatin1(caption), this);
        // The names run from CheckBox1 to CheckBox17, in the row order above.
        box->setObjectName(QStringLiteral("CheckBox%1").arg(n + 1));
        box->setChecked(on);
        // Ignoring the mouse and taking no focus together stop the user from toggling a box by
        // click or by keyboard, while it still shows the drive's value.
        box->setAttribute(Qt::WA_TransparentForMouseEvents); // read-only
        box->setFocusPolicy(Qt::NoFocus);
        // Nine boxes go in each column: indices 0 to 8 fill column 0, and 9 to 16 fill column 1
        // from its top.
        grid->addWidget(box, n % 9, n / 9);
        boxes << box;
        ++n;
    }
    Label1 = new QLabel(drive.name, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("Max Write :  ") + speedFactorText(c.maxWriteKBs), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(QStringLiteral("Max Read  :  ") + speedFactorText(c.maxReadKBs), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // OK is the only button, and it accepts.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto *l = new QVBoxLayout(this);
    l->addWidget(Label1);
    l->addLayout(grid);
    l->addWidget(Label2);
    l->addWidget(Label3);
    l->addWidget(buttons);
}

} // namespace orva3::forms
