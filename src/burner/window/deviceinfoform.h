#pragma once
// "O.R.V.A. 3 Device Info": what the chosen drive can read and write, its name and its fastest
// speeds; every box is read-only.

#include "burner/discbackend.h"

#include <QDialog>

class QCheckBox;
class QLabel;

namespace orva3::forms {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(const burner::DriveEntry &drive, QWidget *parent = nullptr);

    QList<QCheckBox *> boxes;
    QLabel *Label1, *Label2, *Label3; // name, "Max Write :  ", "Max Read  :  "
};

// A speed in kB/s as a CD's multiple, "0x": 7056 → "40x".
QString speedFactorText(int kBs);

} // namespace orva3::forms
