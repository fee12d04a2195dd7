#pragma once
// The about box: version, author and a link to the program's web page.

#include <QDialog>

namespace orva3::shell {

class TORVAAbout : public QDialog {
    Q_OBJECT
public:
    explicit TORVAAbout(QWidget *parent = nullptr);

    static inline const QString kVersionText = QStringLiteral("v3.1.7.0  (13.04.2005)");
    // The maker's page; reserved documentation domain until the project has a public page.
    static inline const QString kWebPage = QStringLiteral("https://orva3.example.org/");
};

} // namespace orva3::shell
