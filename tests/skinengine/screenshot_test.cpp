// The looks of the five windows in the built-in skin, compared with reference pictures kept in
// tests/skinengine/reference. A change of look shows up here as a failing test and a picture to
// review; run with ORVA3_UPDATE_REFERENCES=1 to accept it (the references are rewritten).
#include "shell/forms/skinview.h"
#include "skins/engine/skinmanager.h"
#include "testenv.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace orva3;

namespace {

// Pixels whose channels differ by more than kChannelTolerance count as different; up to
// kDifferentShare of them are accepted (font smoothing may vary a little between machines).
constexpr int kChannelTolerance = 48;
constexpr double kDifferentShare = 0.004;

struct Comparison {
    bool sameSize = false;
    qint64 different = 0;
    qint64 total = 0;
};

Comparison compare(const QImage &a, const QImage &b)
{
    Comparison c;
    c.sameSize = a.size() == b.size();
    if (!c.sameSize)
        return c;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            ++c.total;
            if (std::abs(qRed(p[col]) - qRed(q[col])) > kChannelTolerance ||
                std::abs(qGreen(p[col]) - qGreen(q[col])) > kChannelTolerance ||
                std::abs(qBlue(p[col]) - qBlue(q[col])) > kChannelTolerance ||
                std::abs(qAlpha(p[col]) - qAlpha(q[col])) > kChannelTolerance)
                ++c.different;
        }
    }
    return c;
}

} // namespace

TEST(SkinScreenshots, WindowsMatchTheirReferences)
{
    skins::TSkinManager::instance().resetForTests();
    ASSERT_TRUE(skins::TSkinManager::instance().ApplyBuiltinPackage());
    forms::SkinViewWindows windows = forms::SkinViewWindows::create();
    windows.fillSamples();
    windows.arrange();
    const bool update = qEnvironmentVariable("ORVA3_UPDATE_REFERENCES") == u"1";
    const QDir references(test::sourceDir() + QStringLiteral("/tests/skinengine/reference"));
    const QString outDir = test::makeTempDir(QStringLiteral("shots"));
    for (QWidget *w : windows.all()) {
        for (const qreal scale : {1.0, 2.0}) {
            const QString name =
                w->objectName() + (scale > 1 ? QStringLiteral("@2x.png") : QStringLiteral(".png"));
            const QImage shot = forms::renderWindow(w, scale);
            ASSERT_FALSE(shot.isNull()) << name.toStdString();
            if (update) {
                references.mkpath(QStringLiteral("."));
                ASSERT_TRUE(shot.save(references.filePath(name))) << name.toStdString();
                continue;
            }
            const QImage reference(references.filePath(name));
            ASSERT_FALSE(reference.isNull())
                << "no reference " << name.toStdString() << " (run with ORVA3_UPDATE_REFERENCES=1)";
            const Comparison c = compare(shot, reference);
            const QString actual = QDir(outDir).filePath(name);
            shot.save(actual);
            EXPECT_TRUE(c.sameSize) << name.toStdString() << ": size changed; now " << actual.toStdString();
            EXPECT_LE(double(c.different), kDifferentShare * double(c.total))
                << name.toStdString() << ": " << c.different << " of " << c.total
                << " pixels differ; look at " << actual.toStdString();
        }
    }
    skins::TSkinManager::instance().resetForTests();
}

TEST(SkinScreenshots, ComparisonNoticesAChangedLook)
{
    // The comparison must fail for a real change, not only pass.
    QImage a(40, 20, QImage::Format_ARGB32);
    a.fill(Qt::black);
    QImage b = a;
    for (int x = 0; x < 10; ++x)
        b.setPixel(x, 5, qRgb(255, 255, 255));
    const Comparison c = compare(a, b);
    EXPECT_EQ(c.different, 10);
    EXPECT_GT(double(c.different), kDifferentShare * double(c.total));
    EXPECT_FALSE(compare(a, a.scaled(41, 20)).sameSize);
}
