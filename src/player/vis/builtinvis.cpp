/*
 * Draws a feedback visualisation: m_canvas persists from frame to frame, and each Render
 * transforms what is already on it. Render blurs the canvas, draws a new mode and pen colour once
 * the frame budget runs out, shakes the canvas by the level, applies the mode, draws the spectrum
 * and, in text mode, the Command text, then copies the canvas onto the target. Steps that read
 * neighbours while writing the canvas first copy it into m_scratch. Resize sets the scales m_sx
 * and m_sy that drawSpectrum uses, and may replace the canvas.
 */
#include "player/vis/builtinvis.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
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
// On a flat area of value v, A gives |8v − 12v + 2v| / 2 + 2 = v + 2 (100 becomes 102). B gives 3v
// + 2, so 100 clamps to 255.
constexpr Filter3x3 kFilterA{2, -3, 2, 2, 2};
constexpr Filter3x3 kFilterB{2, -4, 2, 2, 2};
constexpr Filter3x3 kFilterC{4, 10, -4, -4, 4};

// from's pixels into to, which keeps its memory when it has the size and format already (the
// canvas is copied several times a frame).
void copyInto(const QImage &from, QImage &to)
{
    // bytesPerLine is compared as well, because the memcpy below copies the whole buffer and needs
    // an identical layout.
    if (to.size() != from.size() || to.format() != from.format() || to.bytesPerLine() != from.bytesPerLine())
        to = QImage(from.size(), from.format());
    std::memcpy(to.bits(), from.constBits(), size_t(from.sizeInBytes()));
}

// One output pixel from its corner, edge and centre neighbours. The filter is a template
// argument, so the weights and the divisor are constants the compiler folds in.
template <Filter3x3 F>
[[gnu::always_inline]] inline QRgb filterPixel(QRgb c0, QRgb c1, QRgb c2, QRgb c3, QRgb e0, QRgb e1, QRgb e2,
                                               QRgb e3, QRgb centre)
{
    // Only the size of the divisor is used, never below 1: C's −4 divides by 4, and a 0 would
    // divide by 1.
    constexpr int divisor =
        F.divisor < 0 ? (-F.divisor > 1 ? -F.divisor : 1) : (F.divisor > 1 ? F.divisor : 1);
    int channel[3];
    for (int c = 0; c < 3; ++c) {
        // Shifts of 16, 8 and 0 pick red, green and blue out of 0xAARRGGBB; the alpha of the
        // result comes from qRgb.
        const int shift = 16 - 8 * c;
        const auto v = [shift](QRgb p) { return int((p >> shift) & 0xFF); };
        const int cornerSum = v(c0) + v(c1) + v(c2) + v(c3);
        const int edgeSum = v(e0) + v(e1) + v(e2) + v(e3);
        const int sum = F.corner * cornerSum + F.edge * edgeSum + F.centre * v(centre);
        // The magnitude is taken before the bias, so a negative sum shows as light. For example, a
        // sum of −300 under divisor 2 and bias 2 gives 152.
        channel[c] = std::clamp(std::abs(sum) / divisor + F.bias, 0, 255);
    }
    return qRgb(channel[0], channel[1], channel[2]);
}

// The filter over the whole picture, the edges clamped to the picture; src is scratch room that
// keeps its memory from frame to frame.
template <Filter3x3 F> void applyFilter(QImage &image, QImage &src)
{
    copyInto(image, src);
    const int w = src.width(), h = src.height();
    for (int y = 0; y < h; ++y) {
        // Rows above the top and below the bottom are clamped to rows 0 and h − 1.
        const auto *up = reinterpret_cast<const QRgb *>(src.constScanLine(std::max(y - 1, 0)));
        const auto *mid = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        const auto *down = reinterpret_cast<const QRgb *>(src.constScanLine(std::min(y + 1, h - 1)));
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        // r0 is 0 for a one-pixel-wide image, so up[r0] stays inside the row.
        const int r0 = std::min(1, w - 1);
        // On the left edge the missing x − 1 neighbours are replaced by column 0 itself.
        out[0] = filterPixel<F>(up[0], up[r0], down[0], down[r0], up[0], down[0], mid[0], mid[r0], mid[0]);
        for (int x = 1; x < w - 1; ++x)
            out[x] = filterPixel<F>(up[x - 1], up[x + 1], down[x - 1], down[x + 1], up[x], down[x],
                                    mid[x - 1], mid[x + 1], mid[x]);
        // A width of 1 has only out[0], which is already written.
        if (w > 1) {
            const int x = w - 1;
            out[x] = filterPixel<F>(up[x - 1], up[x], down[x - 1], down[x], up[x], down[x], mid[x - 1],
                                    mid[x], mid[x]);
        }
    }
}

// The per-channel mean of four or two pixels of an RGB32 image.
inline QRgb mean4(QRgb a, QRgb b, QRgb c, QRgb d)
{
    // Red and blue are summed in one word: four 8-bit values total at most 1020, which fits in 10
    // bits, so blue never reaches the red bits at 16. Shifting drops the remainder, so blues of 1,
    // 2, 3 and 4 average to 2.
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

// Init reseeds as well, so the seed set here only matters for a Render that comes before any Init.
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
    // Sizes are at least 1, so a created canvas is never null; Render sees a null canvas only
    // after Deinit.
    m_canvas = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    m_canvas.fill(Qt::black);
}

void TBuiltInVis::Init(int, int)
{
    // The arguments are ignored and the canvas is always 320 × 240 until Resize shrinks it.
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
    // Both scales are capped at 1. A width of 160 gives 0.5 and a 160-pixel canvas; a width of 640
    // gives 1, a 320-pixel canvas, and Render stretches it.
    m_sy = std::min(height / double(kHeight), 1.0);
    const QSize size(std::max(roundEven(m_sx * kWidth), 1), std::max(roundEven(m_sy * kHeight), 1));
    // The canvas is replaced only when the size differs, since a new canvas is black and the
    // accumulated picture would be lost.
    if (m_canvas.size() != size)
        createCanvas(size.width(), size.height());
}

void TBuiltInVis::Command(const QString &text)
{
    m_text = text;
    m_mode = kTextMode;
    // Render's random choice turns 9 into 10, so text mode is reached only through here, and it
    // lasts a full budget of frames.
    m_budget = kFramesPerMode;
}

void TBuiltInVis::blurDiagonal()
{
    // Reads come from the copy, so every output pixel sees its neighbours as they were before this
    // pass.
    copyInto(m_canvas, m_scratch);
    const QImage &src = m_scratch;
    const int w = src.width(), h = src.height();
    for (int y = 0; y < h; ++y) {
        const auto *up = reinterpret_cast<const QRgb *>(src.constScanLine(std::max(y - 1, 0)));
        const auto *down = reinterpret_cast<const QRgb *>(src.constScanLine(std::min(y + 1, h - 1)));
        auto *out = reinterpret_cast<QRgb *>(m_canvas.scanLine(y));
        // The mean of the four diagonal neighbours, excluding the pixel itself, with indices
        // clamped at the borders.
        out[0] = mean4(up[0], up[std::min(1, w - 1)], down[0], down[std::min(1, w - 1)]);
        for (int x = 1; x < w - 1; ++x)
            out[x] = mean4(up[x - 1], up[x + 1], down[x - 1], down[x + 1]);
        if (w > 1)
            out[w - 1] = mean4(up[w - 2], up[w - 1], down[w - 2], down[w - 1]);
    }
}

void TBuiltInVis::meanOfSideNeighbours()
{
    const int w = m_canvas.width();
    // A copy of each line is taken, because writing in place would feed an already averaged pixel
    // into the next one.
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
    // For example, a level of 100 gives a = 4, and any level below 25 gives no shake.
    const int a = level / 25;
    if (a <= 0)
        return; // both draws would copy the canvas onto itself unchanged
    QPainter p(&m_canvas);
    {
        // Each offset is a·r − a with r in 0 … a. For a = 4 the canvas moves by one of −4, 0, 4, 8
        // or 12 on each axis.
        const int r1 = int(m_random.bounded(a + 1)), r2 = int(m_random.bounded(a + 1));
        copyInto(m_canvas, m_scratch);
        p.drawImage(QPoint(a * r1 - a, a * r2 - a), m_scratch);
    }
    const int s1 = int(m_random.bounded(3)), s2 = int(m_random.bounded(3));
    const int s3 = int(m_random.bounded(3)), s4 = int(m_random.bounded(3));
    // The second draw stretches the canvas into a rectangle shifted by −a, 0 or a and resized by
    // −a, 0 or +a on each side.
    const QRect to((s1 - 1) * a, (s2 - 1) * a, m_canvas.width() + (s3 - 1) * a,
                   m_canvas.height() + (s4 - 1) * a);
    // A large a with a small canvas can give an empty or negative rectangle, which is skipped.
    if (to.width() > 0 && to.height() > 0) {
        copyInto(m_canvas, m_scratch);
        p.drawImage(to, m_scratch);
    }
}

void TBuiltInVis::rotate(double degrees)
{
    copyInto(m_canvas, m_scratch);
    // Filled black first, so the corners the rotated copy leaves uncovered are black.
    m_canvas.fill(Qt::black);
    QPainter p(&m_canvas);
    // Translate, rotate, translate back: the rotation turns about the canvas centre, not the
    // origin.
    const QPointF centre(m_canvas.width() / 2.0, m_canvas.height() / 2.0);
    p.translate(centre);
    p.rotate(degrees);
    p.translate(-centre);
    p.drawImage(QPoint(0, 0), m_scratch);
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
        applyFilter<kFilterB>(m_canvas, m_scratch);
        break;
    case 4:
        applyFilter<kFilterA>(m_canvas, m_scratch);
        break;
    case 5:
        meanOfSideNeighbours();
        break;
    case 6:
        rotate(10);
        applyFilter<kFilterB>(m_canvas, m_scratch);
        break;
    case 7:
        rotate(10);
        applyFilter<kFilterA>(m_canvas, m_scratch);
        break;
    case 8:
        rotate(-10);
        applyFilter<kFilterA>(m_canvas, m_scratch);
        applyFilter<kFilterB>(m_canvas, m_scratch);
        break;
    case kClearMode:
        // m_clearPending is set only when Render picks this mode, so the canvas is cleared on the
        // first frame of the mode and left alone on the rest.
        if (m_clearPending)
            m_canvas.fill(Qt::black);
        m_clearPending = false;
        break;
    case 11:
        applyFilter<kFilterC>(m_canvas, m_scratch);
        break;
    default: // kTextMode: the text is drawn after the spectrum
        break;
    }
}

void TBuiltInVis::drawSpectrum(const TVisData &data)
{
    // H is the canvas height at the current scale, and c is its middle row, around which the two
    // lines mirror each other.
    const int H = roundEven(m_sy * kHeight);
    const int c = H / 2;
    // Band heights are scaled like the canvas and kept below H.
    const auto h = [&](int band) { return std::min(roundEven(data.values[size_t(band)] * m_sy), H - 1); };
    QPolygon upper(TVisData::kBands + 1), lower(TVisData::kBands + 1);
    // The first point takes band 0 at x = round(m_sx); the loop then places band i at 1.5·i·m_sx.
    // At scale 1, band 199 lands on x = 298 (298.5 ties to even).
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
    // The text is centred; text wider than the canvas gets a negative x and is cut on both sides.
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
        // Values run 0 … 11. Since 9 is turned into 10, clear mode comes up with twice the chance
        // of any other mode.
        m_mode = int(m_random.bounded(12));
        if (m_mode == kTextMode)
            m_mode = kClearMode;
        m_clearPending = m_mode == kClearMode;
        m_budget = kFramesPerMode;
        // Each channel is 128 … 255, so the pen is always at least mid-bright.
        m_penColor = QColor(128 + int(m_random.bounded(128)), 128 + int(m_random.bounded(128)),
                            128 + int(m_random.bounded(128)));
    }
    --m_budget;

    // The shake runs before the mode, so rotations and filters act on the shaken picture.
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
    // A target of the canvas's size gets a straight copy; any other size gets the canvas stretched
    // over its whole rectangle.
    if (m_canvas.size() == dc.size())
        p.drawImage(QPoint(0, 0), m_canvas);
    else
        p.drawImage(dc.rect(), m_canvas);
    // 1 only when the canvas was drawn onto dc.
    return 1;
}

} // namespace orva3
