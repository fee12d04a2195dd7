/*
 * Loads visualisation plugins of two kinds and wraps each one in a TVisModule for the host.
 * VisPluginLoader::Create resolves the path and looks it up by canonical path in a cache.
 * Otherwise it loads the file: the ELF exports decide between own kind and Sonique-style before
 * the library is opened, and the plugin is initialised once, right there. OwnKindVis and
 * SoniqueVis share the cached LoadedVis through shared_ptr and forward host calls to its header or
 * module record. Both draw through Canvas, which lends the plugin a 32-bit view and writes the
 * result back. FillSvpData and SvpSpectrumFromMagnitudes build the Sonique-style frame from the
 * audio engine's samples and FFT.
 */
#include "visplugins.h"

#include "audio/engine.h"
#include "base/logging.h"
#include "orva3/sonique_plugin.h"
#include "orva3/visual_plugin.h"
#include "platform/elfsymbols.h"
#include "platform/sharedlibrary.h"
#include "plugins/pluginfolders.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace orva3::plugins {

// Own-kind Render copies the host's values straight into the plugin's block, which relies on these
// two sizes being equal.
static_assert(sizeof(TVisData::values) == sizeof(ORVA3_VisData), "the host's data is the plugin's block");

namespace {

QString textFrom(const char *text)
{
    // Reads at most 1024 bytes, so text with no terminator within that length is cut there; null
    // gives an empty string.
    return text ? QString::fromUtf8(text, qsizetype(strnlen(text, 1024))) : QString();
}

// A plugin library loaded for the visualisation list: one per path, for the process.
struct LoadedVis {
    QString fileName;
    void *module = nullptr;
    // Decides which of header and svp is used; the other one stays empty.
    bool ownKind = false;
    ORVA3_VisHeader header{};             // own kind
    const ORVA3_SvpModule *svp = nullptr; // Sonique-style
    QElapsedTimer clock;                  // since Initialize
};

// The 32-bit canvas over an image: its own pixels when it is 32-bit RGB, else a copy drawn
// back afterwards. The top byte is set again after the plugin drew, since plugins may leave it 0.
class Canvas {
public:
    explicit Canvas(QImage &dc) : m_dc(dc)
    {
        // Format_RGB32 images are drawn into directly; any other format gets a converted copy.
        m_direct = dc.format() == QImage::Format_RGB32;
        if (!m_direct)
            m_copy = dc.convertToFormat(QImage::Format_RGB32);
    }
    // Runs after the plugin drew. The alpha pass comes first, so a copy converted back into the
    // caller's format carries opaque pixels.
    ~Canvas()
    {
        QImage &image = target();
        for (int y = 0; y < image.height(); ++y) {
            auto *row = reinterpret_cast<uint32_t *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] |= 0xFF000000u;
        }
        if (!m_direct)
            m_dc = m_copy.convertToFormat(m_dc.format());
    }
    QImage &target() { return m_direct ? m_dc : m_copy; }
    ORVA3_VisCanvas view()
    {
        QImage &image = target();
        // The stride is passed in pixels, as bytesPerLine / 4.
        return {reinterpret_cast<uint32_t *>(image.bits()), int32_t(image.width()), int32_t(image.height()),
                int32_t(image.bytesPerLine() / 4)};
    }

private:
    QImage &m_dc;
    QImage m_copy;
    bool m_direct = true;
};

class OwnKindVis final : public TVisModule {
public:
    explicit OwnKindVis(std::shared_ptr<LoadedVis> vis) : m_vis(std::move(vis))
    {
        Module = reinterpret_cast<uintptr_t>(m_vis->module);
    }
    QString GetName() override
    {
        return m_vis->header.GetName ? textFrom(m_vis->header.GetName()) : QString();
    }
    void Init(int width, int height) override
    {
        if (m_vis->header.Init)
            m_vis->header.Init(width, height);
    }
    int Render(const TVisData &data, QImage &dc) override
    {
        // With no Render or no image, 0 is returned and the image is left untouched.
        if (!m_vis->header.Render || dc.isNull())
            return 0;
        ORVA3_VisData block;
        std::memcpy(block.Values, data.values.data(), sizeof block.Values);
        // Canvas lives to the end of the function, so its destructor fixes alpha and writes back
        // only after Render has returned.
        Canvas canvas(dc);
        ORVA3_VisCanvas view = canvas.view();
        return m_vis->header.Render(&block, &view);
    }
    void Deinit() override
    {
        if (m_vis->header.Deinit)
            m_vis->header.Deinit();
    }
    int Clicked(int x, int y) override { return m_vis->header.Clicked ? m_vis->header.Clicked(x, y) : 0; }
    void Resize(int width, int height) override
    {
        // The stored size starts at -1, so the first call always reaches the plugin; later calls
        // reach it only on a change.
        if (m_vis->header.Resize && (width != m_width || height != m_height))
            m_vis->header.Resize(width, height);
        m_width = width;
        m_height = height;
    }
    void Command(const QString &text) override
    {
        // The UTF-8 buffer lives only until the call returns.
        if (m_vis->header.Command)
            m_vis->header.Command(text.toUtf8().constData());
    }

private:
    std::shared_ptr<LoadedVis> m_vis;
    int m_width = -1, m_height = -1; // the size last given, so Resize reaches the plugin on changes
};

class SoniqueVis final : public TVisModule {
public:
    explicit SoniqueVis(std::shared_ptr<LoadedVis> vis) : m_vis(std::move(vis))
    {
        Module = reinterpret_cast<uintptr_t>(m_vis->module);
    }
    // Sonique-style modules do nothing for Init, Render, Deinit, Resize and Command: drawing goes
    // through RenderChannel, and Initialize ran once at load.
    QString GetName() override { return textFrom(m_vis->svp->PluginName); }
    void Init(int, int) override {}
    int Render(const TVisData &, QImage &) override { return 0; }
    void Deinit() override {}
    int Clicked(int x, int y) override { return m_vis->svp->Clicked ? m_vis->svp->Clicked(x, y, 1) : 0; }
    void Resize(int, int) override {}
    void Command(const QString &) override {}
    void RenderChannel(uint32_t channel, QImage &dc) override
    {
        if (!m_vis->svp->Render || dc.isNull())
            return;
        // The plugin draws over its previous frame, kept here at the target's size.
        if (m_frame.size() != dc.size()) {
            // A new buffer starts black, and a size change drops the previous frame.
            m_frame = QImage(dc.size(), QImage::Format_RGB32);
            m_frame.fill(Qt::black);
        }
        ORVA3_SvpData data;
        FillSvpData(channel, &data);
        // Milliseconds since the module's Initialize. The clock lives in LoadedVis, so every
        // wrapper of the same path reads the same clock.
        data.MillSec = uint32_t(m_vis->clock.elapsed());
        m_vis->svp->Render(reinterpret_cast<uint32_t *>(m_frame.bits()), m_frame.width(), m_frame.height(),
                           int32_t(m_frame.bytesPerLine() / 4), &data);
        Canvas canvas(dc);
        QImage &target = canvas.target();
        // Copied row by row from the kept frame, which stays untouched for the plugin's next draw.
        for (int y = 0; y < target.height(); ++y)
            std::memcpy(target.scanLine(y), m_frame.constScanLine(y), size_t(target.width()) * 4);
    }

private:
    std::shared_ptr<LoadedVis> m_vis;
    QImage m_frame;
};

class VisPluginLoader final : public TVisPluginLoader {
public:
    std::unique_ptr<TVisModule> Create(const QString &path, int width, int height, bool &ownKind) override
    {
        QString file = path;
        // A path that is not an existing file falls back to a look-up of its file name in the
        // plugin folders.
        if (!QFileInfo(file).isFile())
            file = ResolvePluginFile(QFileInfo(path).fileName());
        if (file.isEmpty())
            return nullptr;
        // The cache key is the canonical path, so two spellings of one file share one loaded
        // plugin.
        const QString key = QFileInfo(file).canonicalFilePath();
        std::shared_ptr<LoadedVis> vis = m_loaded.value(key);
        if (!vis) {
            // Width and height reach only the first load; a cached plugin is not initialised
            // again.
            vis = load(file, width, height);
            if (!vis)
                return nullptr;
            m_loaded.insert(key, vis);
        }
        // Tells the caller which of the two wrappers it gets.
        ownKind = vis->ownKind;
        if (vis->ownKind)
            return std::make_unique<OwnKindVis>(vis);
        return std::make_unique<SoniqueVis>(vis);
    }

private:
    // Own kind first, then Sonique-style; nullptr when the file is neither or refuses.
    static std::shared_ptr<LoadedVis> load(const QString &file, int width, int height)
    {
        const platform::ElfExports exports = platform::readElfExportsFromFile(file);
        if (!exports.loadableHere()) {
            qCDebug(lcPlugins) << file << "is no loadable library:" << exports.error;
            return nullptr;
        }
        // A file that exports both entry points is treated as own kind.
        const bool own = exports.exports(ORVA3_VISUAL_ENTRY_POINT);
        if (!own && !exports.exports(ORVA3_SVP_ENTRY_POINT)) {
            qCDebug(lcPlugins) << file << "is no visualisation";
            return nullptr;
        }
        QString error;
        void *module = platform::SharedLibrary::open(file, &error);
        if (!module) {
            qCWarning(lcPlugins) << "cannot load" << file << ':' << error;
            return nullptr;
        }
        auto vis = std::make_shared<LoadedVis>();
        vis->fileName = QFileInfo(file).fileName();
        vis->module = module;
        vis->ownKind = own;
        if (own) {
            auto entry = reinterpret_cast<ORVA3_VisGetHeaderProc>(
                platform::SharedLibrary::symbol(module, ORVA3_VISUAL_ENTRY_POINT));
            // Nothing is cached on this path, so a later Create goes through load again.
            if (!entry)
                return nullptr;
            // Room for a plugin that fills more than the seven slots.
            alignas(16) unsigned char block[1024] = {};
            entry(reinterpret_cast<ORVA3_VisHeader *>(block));
            // Only sizeof header bytes are kept; anything the plugin wrote beyond them stays in
            // the scratch block.
            std::memcpy(&vis->header, block, sizeof vis->header);
            if (vis->header.Init)
                vis->header.Init(width, height);
        } else {
            auto query = reinterpret_cast<ORVA3_SvpQueryModuleProc>(
                platform::SharedLibrary::symbol(module, ORVA3_SVP_ENTRY_POINT));
            vis->svp = query ? query() : nullptr;
            // A null module record refuses the file, just as a missing symbol does.
            if (!vis->svp) {
                qCDebug(lcPlugins) << file << "gave no module record";
                return nullptr;
            }
            if (vis->svp->Initialize)
                vis->svp->Initialize();
        }
        // Started after initialisation, so MillSec counts from that point.
        vis->clock.start();
        return vis;
    }

    QHash<QString, std::shared_ptr<LoadedVis>> m_loaded; // canonical path → the loaded plugin
};

} // namespace

void SvpSpectrumFromMagnitudes(const float *magnitudes, unsigned char out[256])
{
    // 256 bands over the lower 1024 bins (to about 11 kHz at 44.1 kHz), 60 dB below full scale
    // at 0.
    for (int i = 0; i < ORVA3_SVP_SPECTRUM; ++i) {
        float m = 0;
        // Each band takes the largest of four adjacent bins: band i covers bins 4i to 4i+3, so
        // band 255 ends at bin 1023.
        for (int bin = i * 4; bin < i * 4 + 4; ++bin)
            if (magnitudes[bin] > m)
                m = magnitudes[bin];
        // A zero or negative magnitude maps to -1000 dB, which clamps to 0 below.
        const double db = m > 0 ? 20 * std::log10(double(m)) : -1000;
        // Maps -60 dB to 0 and 0 dB to 255. Example: m = 0.1 is -20 dB, and (40/60)*255 = 170;
        // values above full scale clamp to 255.
        out[i] = uint8_t(std::clamp(std::lround((db + 60) / 60 * 255), 0L, 255L));
    }
}

void FillSvpData(uint32_t channel, void *svpData)
{
    auto *data = static_cast<ORVA3_SvpData *>(svpData);
    // Zeroed first, so any field not set here goes out as 0.
    std::memset(data, 0, sizeof *data);
    audio::Engine &engine = audio::Engine::instance();
    std::array<float, 2 * ORVA3_SVP_WAVEFORM> samples{};
    // Samples come interleaved: frame i of channel c sits at index 2i+c.
    const bool haveSamples = engine.channelGetSamples(channel, samples.data(), ORVA3_SVP_WAVEFORM);
    for (int i = 0; i < ORVA3_SVP_WAVEFORM; ++i)
        for (int c = 0; c < 2; ++c) {
            // Missing samples, NaN and infinity all give silence, 128.
            const float s = haveSamples ? samples[size_t(2 * i + c)] : 0.0f;
            const float v = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
            // Scales -1..1 to 1..255 around 128. Example: 0.5 gives lround(191.5) = 192.
            data->Waveform[c][i] = uint8_t(std::lround(128 + v * 127));
        }
    std::array<float, 2048> magnitudes{};
    // A failed FFT clears whatever it may have written.
    if (!engine.channelGetFFT4096(channel, magnitudes.data()))
        magnitudes.fill(0);
    SvpSpectrumFromMagnitudes(magnitudes.data(), data->Spectrum[0]);
    // Both spectrum rows get the same values from the one FFT.
    std::memcpy(data->Spectrum[1], data->Spectrum[0], sizeof data->Spectrum[1]);
}

std::unique_ptr<TVisPluginLoader> MakeVisPluginLoader()
{
    return std::make_unique<VisPluginLoader>();
}

} // namespace orva3::plugins
