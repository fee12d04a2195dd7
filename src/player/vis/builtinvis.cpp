#include "player/vis/builtinvis.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orva3 {

namespace {

int roundEven(double v)
{
    return int(std::nearbyint(v));
}

// A 3 × 3 filter of radius 1: corner, edge and centre weights, a divisor and a bias. The result
// is the magnitude of the weighted sum, so the edge-finding weights give light edges.
struct Filter3x3 {
    int corner, edge, centre, divisor, bias;
};
constexpr Filter3x3 kFilterA{2, -3, 2, 2, 2};
constexpr Filter3x3 kFilterB{2, -4, 2, 2, 2};
constexpr Filter3x3 kFilterC{4, 10, -4, -4, 4};

void applyFilter(QImage &image, const Filter3x3 &f)
{
    const QImage src = image.copy();
    const int w = src.width(), h = src.height();
    const int divisor = std::max(1, std::abs(f.divisor));
    for (int y = 0; y < h; ++y) {
        const auto *up = reinterpret_cast<const QRgb *>(src.constScanLine(std::max(y - 1, 0)));
        const auto *mid = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        const auto *down = reinterpret_cast<const QRgb *>(src.constScanLine(std::min(y + 1, h - 1)));
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int l = std::max(x - 1, 0), r = std::min(x + 1, w - 1);
            const QRgb corners[4] = {up[l], up[r], down[l], down[r]};
            const QRgb edges[4] = {up[x], down[x], mid[l], mid[r]};
            int channel[3];
            for (int c = 0; c < 3; ++c) {
                const int shift = 16 - 8 * c;
                int cornerSum = 0, edgeSum = 0;
                for (int k = 0; k < 4; ++k) {
                    cornerSum += int((corners[k] >> shift) & 0xFF);
                    edgeSum += int((edges[k] >> shift) & 0xFF);
                }
                const int sum =
                    f.corner * cornerSum + f.edge * edgeSum + f.centre * int((mid[x] >> shift) & 0xFF);
                channel[c] = std::clamp(std::abs(sum) / divisor + f.bias, 0, 255);
            }
            out[x] = qRgb(channel[0], channel[1], channel[2]);
        }
    }
}

// The per-channel mean of four or two pixels of an RGB32 image.
inline QRgb mean4(QRgb a, QRgb b, QRgb c, QRgb d)
{
    const uint32_t rb = (a & 0xFF00FF) + (b & 0xFF00FF) + (c & 0xFF00FF) + (d & 0xFF00FF);
    const uint32_t g = (a & 0xFF00) + (b & 0xFF00) + (c & 0xFF00) + (d & 0xFF00);
    return 0xFF000000u | ((rb >> 2) & 0xFF00FF) | ((g >> 2) & 0xFF00);
}

inline QRgb mean2(QRgb a, QRgb b)
{
    const uint32_t rb = (a & 0xFF00FF) + (b & 0xFF00FF);
    const uint32_t g = (a & 0xFF00) + (b & 0xFF00);
    return 0xFF000000u | ((rb >> 1) & 0xFF00FF) | ((g >> 1) & 0xFF00);
}

} // namespace

TBuiltInVis::TBuiltInVis()
{
    Module = kBuiltInModule;
    m_random.seed(QRandomGenerator::global()->generate());
}

QString TBuiltInVis::GetName()
{
    return QStringLiteral("O.R.V.A. 3 PRO");
}

void TBuiltInVis::createCanvas(int width, int height)
{
    m_canvas = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    m_canvas.fill(Qt::black);
}

void TBuiltInVis::Init(int, int)
{
    createCanvas(kWidth, kHeight);
    m_penColor = Qt::white;
    m_random.seed(QRandomGenerator::global()->generate());
}

void TBuiltInVis::Deinit()
{
    m_canvas = QImage();
}

int TBuiltInVis::Clicked(int, int)
{
    return 0;
}

void TBuiltInVis::Resize(int width, int height)
{
    // Never larger than 320 × 240: a bigger target gets the canvas stretched.
    m_sx = std::min(width / double(kWidth), 1.0);
    m_sy = std::min(height / double(kHeight), 1.0);
    const QSize size(std::max(roundEven(m_sx * kWidth), 1), std::max(roundEven(m_sy * kHeight), 1));
    if (m_canvas.size() != size)
        createCanvas(size.width(), size.height());
}

void TBuiltInVis::Command(const QString &text)
{
    m_text = text;
    m_mode = kTextMode;
    m_budget = kFramesPerMode;
}

void TBuiltInVis::blurDiagonal()
{
    const QImage src = m_canvas.copy();
    const int w = src.width(), h = src.height();
    for (int y = 0; y < h; ++y) {
        const auto *up = reinterpret_cast<const QRgb *>(src.constScanLine(std::max(y - 1, 0)));
        const auto *down = reinterpret_cast<const QRgb *>(src.constScanLine(std::min(y + 1, h - 1)));
        auto *out = reinterpret_cast<QRgb *>(m_canvas.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int l = std::max(x - 1, 0), r = std::min(x + 1, w - 1);
            out[x] = mean4(up[l], up[r], down[l], down[r]);
        }
    }
}

void TBuiltInVis::meanOfSideNeighbours()
{
    const int w = m_canvas.width();
    std::vector<QRgb> row(size_t(w), 0);
    for (int y = 0; y < m_canvas.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(m_canvas.scanLine(y));
        std::copy(line, line + w, row.begin());
        for (int x = 0; x < w; ++x)
            line[x] = mean2(row[size_t(std::max(x - 1, 0))], row[size_t(std::min(x + 1, w - 1))]);
    }
}

void TBuiltInVis::shake(int level)
{
    const int a = level / 25;
    if (a <= 0)
        return; // both draws would copy the canvas onto itself unchanged
    QPainter p(&m_canvas);
    {
        const int r1 = int(m_random.bounded(a + 1)), r2 = int(m_random.bounded(a + 1));
        const QImage copy = m_canvas.copy();
        p.drawImage(QPoint(a * r1 - a, a * r2 - a), copy);
    }
    const int s1 = int(m_random.bounded(3)), s2 = int(m_random.bounded(3));
    const int s3 = int(m_random.bounded(3)), s4 = int(m_random.bounded(3));
    const QRect to((s1 - 1) * a, (s2 - 1) * a, m_canvas.width() + (s3 - 1) * a,
                   m_canvas.height() + (s4 - 1) * a);
    if (to.width() > 0 && to.height() > 0) {
        const QImage copy = m_canvas.copy();
        p.drawImage(to, copy);
    }
}

void TBuiltInVis::rotate(double degrees)
{
    const QImage copy = m_canvas.copy();
    m_canvas.fill(Qt::black);
    QPainter p(&m_canvas);
    const QPointF centre(m_canvas.width() / 2.0, m_canvas.height() / 2.0);
    p.translate(centre);
    p.rotate(degrees);
    p.translate(-centre);
    p.drawImage(QPoint(0, 0), copy);
}

void TBuiltInVis::applyMode()
{
    switch (m_mode) {
    case 0:
    case 1:
        rotate(10);
        break;
    case 2:
        rotate(-10);
        break;
    case 3:
        applyFilter(m_canvas, kFilterB);
        break;
    case 4:
        applyFilter(m_canvas, kFilterA);
        break;
    case 5:
        meanOfSideNeighbours();
        break;
    case 6:
        rotate(10);
        applyFilter(m_canvas, kFilterB);
        break;
    case 7:
        rotate(10);
        applyFilter(m_canvas, kFilterA);
        break;
    case 8:
        rotate(-10);
        applyFilter(m_canvas, kFilterA);
        applyFilter(m_canvas, kFilterB);
        break;
    case kClearMode:
        if (m_clearPending)
            m_canvas.fill(Qt::black);
        m_clearPending = false;
        break;
    case 11:
        applyFilter(m_canvas, kFilterC);
        break;
    default: // kTextMode: the text is drawn after the spectrum
        break;
    }
}

void TBuiltInVis::drawSpectrum(const TVisData &data)
{
    const int H = roundEven(m_sy * kHeight);
    const int c = H / 2;
    const auto h = [&](int band) { return std::min(roundEven(data.values[size_t(band)] * m_sy), H - 1); };
    QPolygon upper(TVisData::kBands + 1), lower(TVisData::kBands + 1);
    upper[0] = QPoint(roundEven(m_sx), c - h(0) - 1);
    lower[0] = QPoint(roundEven(m_sx), c + h(0) - 1);
    for (int i = 0; i < TVisData::kBands; ++i) {
        const int x = roundEven(1.5 * i * m_sx);
        upper[i + 1] = QPoint(x, c - h(i) - 1);
        lower[i + 1] = QPoint(x, c + h(i) - 1);
    }
    QPainter p(&m_canvas);
    p.setPen(QPen(m_penColor, 2, Qt::SolidLine));
    p.drawPolyline(upper);
    p.drawPolyline(lower);
}

void TBuiltInVis::drawText()
{
    if (m_text.isEmpty())
        return;
    QPainter p(&m_canvas);
    p.setPen(m_penColor);
    const QFontMetrics metrics(p.font());
    const int tw = metrics.horizontalAdvance(m_text), th = metrics.height();
    p.drawText(QRect((m_canvas.width() - tw) / 2, (m_canvas.height() - th) / 2, tw, th),
               Qt::AlignLeft | Qt::AlignTop, m_text);
}

int TBuiltInVis::Render(const TVisData &data, QImage &dc)
{
    if (m_canvas.isNull()) { // as Init, keeping the random sequence
        createCanvas(kWidth, kHeight);
        m_penColor = Qt::white;
    }
    blurDiagonal();

    if (m_budget < 1) {
        m_mode = int(m_random.bounded(12));
        if (m_mode == kTextMode)
            m_mode = kClearMode;
        m_clearPending = m_mode == kClearMode;
        m_budget = kFramesPerMode;
        m_penColor = QColor(128 + int(m_random.bounded(128)), 128 + int(m_random.bounded(128)),
                            128 + int(m_random.bounded(128)));
    }
    --m_budget;

    shake(data.values[TVisData::kLevel]);
    applyMode();
    drawSpectrum(data);
    if (m_mode == kTextMode)
        drawText();

    // Onto the drawing context as it is, so a target that was never given to Resize is
    // still covered.
    if (dc.isNull())
        return 0;
    QPainter p(&dc);
    if (!p.isActive())
        return 0;
    if (m_canvas.size() == dc.size())
        p.drawImage(QPoint(0, 0), m_canvas);
    else
        p.drawImage(dc.rect(), m_canvas);
    return 1;
}

} // namespace orva3
