#include "audio/media/modulesource.h"

#include "audio/errors.h"
#include "base/logging.h"

#include <libopenmpt/libopenmpt.hpp>

#include <QFile>

#include <cmath>
#include <exception>
#include <ostream>

namespace orva3::audio {

namespace {

// libopenmpt reports failures by throwing. Nothing may leave a Source (the mixer thread and the
// engine's callers run it), so each call stops here, with the reason in the log.
template <typename Fn> bool guarded(const char *what, Fn &&fn)
{
    try {
        fn();
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcAudio, "module %s: %s", what, e.what());
    } catch (...) {
        qCWarning(lcAudio, "module %s: an exception of unknown type", what);
    }
    return false;
}

class ModuleSource final : public Source {
public:
    // Throws what libopenmpt throws for data it cannot load.
    ModuleSource(const QByteArray &data, int rate)
        : m_module(std::make_unique<openmpt::module>(reinterpret_cast<const std::uint8_t *>(data.constData()),
                                                     std::size_t(data.size()), m_log)),
          m_rate(rate)
    {
        m_module->set_repeat_count(0);
        m_orders = m_module->get_num_orders();
        const double seconds = m_module->get_duration_seconds();
        m_length = std::isfinite(seconds) && seconds > 0 ? int64_t(seconds * m_rate + 0.5) : 0;
        m_title = QString::fromStdString(m_module->get_metadata("title"));
    }

    int sampleRate() const override { return m_rate; }
    int64_t lengthFrames() const override { return m_length; }
    bool atEnd() const override { return m_ended; }

    int read(float *out, int frames) override
    {
        if (m_ended)
            return 0;
        int done = 0;
        const bool read = guarded("read", [&] {
            // Small blocks keep the reported order and row close to what is heard.
            while (done < frames) {
                const int want = std::min(frames - done, 512);
                const std::size_t got =
                    m_module->read_interleaved_stereo(m_rate, std::size_t(want), out + 2 * done);
                if (got == 0) {
                    m_ended = true;
                    break;
                }
                done += int(got);
            }
        });
        if (!read)
            m_ended = true;
        return done;
    }

    bool seek(int64_t frame) override
    {
        if (!guarded("seek", [&] { m_module->set_position_seconds(double(frame) / m_rate); }))
            return false;
        m_ended = false;
        return true;
    }

    bool isModule() const override { return true; }
    int orderCount() const override { return m_orders; }
    int currentOrder() const override { return m_module->get_current_order(); }
    int currentRow() const override { return m_module->get_current_row(); }
    bool seekOrder(int order, int row) override
    {
        if (order < 0 || order >= m_orders)
            return false;
        if (!guarded("seek to an order", [&] { m_module->set_position_order_row(order, row); }))
            return false;
        m_ended = false;
        return true;
    }
    // Frames from the start to the current position (the module's own clock).
    int64_t framePosition() const override
    {
        return int64_t(m_module->get_position_seconds() * m_rate + 0.5);
    }
    QString title() const override { return m_title; }

private:
    std::ostream m_log{nullptr}; // libopenmpt's warnings go nowhere (it keeps a reference)
    std::unique_ptr<openmpt::module> m_module;
    int m_rate;
    int m_orders = 0;
    int64_t m_length = 0;
    bool m_ended = false;
    QString m_title;
};

} // namespace

std::unique_ptr<Source> openModuleSource(const QString &path, int sampleRate)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setLastError(kErrFileOpen);
        return nullptr;
    }
    if (file.size() <= 0 || file.size() > kMaxModuleBytes) {
        setLastError(kErrFileForm);
        return nullptr;
    }
    const QByteArray data = file.readAll();
    // A file that is no module is an ordinary answer (kErrFileForm to the caller): the reason is
    // debug output only.
    try {
        return std::make_unique<ModuleSource>(data, sampleRate);
    } catch (const std::exception &e) {
        qCDebug(lcAudio, "%s is no module libopenmpt loads: %s", qPrintable(path), e.what());
    } catch (...) {
        qCDebug(lcAudio, "%s is no module libopenmpt loads (an exception of unknown type)", qPrintable(path));
    }
    setLastError(kErrFileForm);
    return nullptr;
}

} // namespace orva3::audio
