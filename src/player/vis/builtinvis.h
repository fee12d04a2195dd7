#pragma once
// The built-in visualisation: a 320 × 240 canvas (smaller when the target is smaller) that is
// blurred, shaken by the sound level, transformed by a mode that changes every 50 frames, and
// drawn over with the spectrum as two mirrored lines; then copied or stretched to the target.

#include "player/vis/vismodule.h"

#include <QColor>
#include <QRandomGenerator>

namespace orva3 {

class TBuiltInVis final : public TVisModule {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;
    static constexpr int kFramesPerMode = 50;
    // Modes 0 … 11; 9 shows the text of the last Command.
    static constexpr int kTextMode = 9;
    static constexpr int kClearMode = 10;

    TBuiltInVis();

    QString GetName() override;
    void Init(int width, int height) override;
    int Render(const TVisData &data, QImage &dc) override;
    void Deinit() override;
    int Clicked(int x, int y) override;
    void Resize(int width, int height) override;
    void Command(const QString &text) override;

    // For tests and benchmarks: a known random sequence, and what a frame works with.
    void Seed(quint32 seed) { m_random.seed(seed); }
    const QImage &Canvas() const { return m_canvas; }
    int Mode() const { return m_mode; }
    QColor PenColor() const { return m_penColor; }

private:
    void createCanvas(int width, int height);
    void blurDiagonal();
    void shake(int level);
    void applyMode();
    void rotate(double degrees);
    void meanOfSideNeighbours();
    void drawSpectrum(const TVisData &data);
    void drawText();

    QImage m_canvas;
    QImage m_scratch; // a copy of the canvas that a step reads while it writes the canvas
    QRandomGenerator m_random;
    QColor m_penColor = Qt::white;
    double m_sx = 1, m_sy = 1;
    int m_mode = 0;
    int m_budget = 0;
    bool m_clearPending = false;
    QString m_text;
};

} // namespace orva3
