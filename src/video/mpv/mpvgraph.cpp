#include "video/mpv/mpvgraph.h"

#include "formats/formattable.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include <mpv/render_gl.h>

#include <clocale>
#include <cmath>
#include <cstring>

namespace orva3::video {

namespace {

enum Observed : uint64_t { kObsDuration = 1, kObsTimePos, kObsEof };
// Replies to asking for eof-reached: this base + the number of the run, seek or file asked about.
constexpr uint64_t kAskEof = uint64_t(1) << 48;

// Where mpv's sound goes: ORVA3_VIDEO_AO "null" or a WAV file path (tests, measurements), else
// the engine's choice when it is the null output, else mpv's own pick of the sound server.
void chooseAudioOutput(mpv_handle *mpv)
{
    QByteArray ao = qgetenv("ORVA3_VIDEO_AO");
    if (ao.isEmpty() && qgetenv("ORVA3_AUDIO_OUT") == "null")
        ao = "null";
    if (ao.isEmpty())
        return;
    if (ao == "null") {
        mpv_set_option_string(mpv, "ao", "null");
        return;
    }
    mpv_set_option_string(mpv, "ao", "pcm");
    mpv_set_option_string(mpv, "ao-pcm-file", ao.constData());
    // The file then holds what would be heard, paced like a device.
    mpv_set_option_string(mpv, "ao-pcm-waveheader", "yes");
    mpv_set_option_string(mpv, "audio-format", "s16");
}

} // namespace

VideoView::VideoView(MpvGraph &graph, QWidget *host) : QWidget(host), m_graph(graph)
{
    setObjectName(QStringLiteral("VideoView"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    host->installEventFilter(this);
    setGeometry(host->rect());
    lower(); // the host's own children (a logo) stay above when they show
}

GlSurface::GlSurface(MpvGraph &graph) : m_graph(graph)
{
    setSurfaceType(QSurface::OpenGLSurface);
    setFlag(Qt::WindowTransparentForInput);
}

void GlSurface::exposeEvent(QExposeEvent *)
{
    if (isExposed())
        m_graph.renderGl();
}

void GlSurface::resizeEvent(QResizeEvent *)
{
    if (isExposed())
        m_graph.renderGl();
}

void VideoView::paintEvent(QPaintEvent *event)
{
    if (m_graph.usesOpenGL())
        return; // the surface covers the view
    m_graph.paint(this, event->region());
}

bool VideoView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(static_cast<QWidget *>(watched)->rect());
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->setGeometry(rect());
    }
    return false;
}

MpvGraph::MpvGraph()
{
    // mpv refuses to start under a locale whose numbers are not written the C way; Qt's
    // number formatting does not depend on it.
    std::setlocale(LC_NUMERIC, "C");
    m_mpv = mpv_create();
    if (!m_mpv)
        return;
    mpv_set_option_string(m_mpv, "vo", "libmpv");
    mpv_set_option_string(m_mpv, "hwdec", "no");
    mpv_set_option_string(m_mpv, "idle", "yes");
    mpv_set_option_string(m_mpv, "terminal", "no");
    mpv_set_option_string(m_mpv, "config", "no");
    mpv_set_option_string(m_mpv, "osc", "no");
    // None of mpv's own scripts either (web-page addresses, statistics, console, profiles):
    // the window is ours, and each script is a Lua thread whose heap grows with every file.
    mpv_set_option_string(m_mpv, "load-scripts", "no");
    mpv_set_option_string(m_mpv, "ytdl", "no");
    mpv_set_option_string(m_mpv, "load-stats-overlay", "no");
    mpv_set_option_string(m_mpv, "load-osd-console", "no");
    mpv_set_option_string(m_mpv, "load-auto-profiles", "no");
    mpv_set_option_string(m_mpv, "input-default-bindings", "no");
    mpv_set_option_string(m_mpv, "input-vo-keyboard", "no");
    mpv_set_option_string(m_mpv, "osd-level", "0");
    mpv_set_option_string(m_mpv, "sub-auto", "no");
    mpv_set_option_string(m_mpv, "audio-display", "no");
    // The end arrives as eof-reached with the last picture kept; Play then starts again.
    mpv_set_option_string(m_mpv, "keep-open", "yes");
    // Speed changes pitch, as it does for audio.
    mpv_set_option_string(m_mpv, "audio-pitch-correction", "no");
    mpv_set_option_string(m_mpv, "pause", "yes");
    // ORVA3_VIDEO_DEBUG=1 lets mpv write to the terminal; a value like "all=v" is its msg-level.
    if (const QByteArray debug = qgetenv("ORVA3_VIDEO_DEBUG"); !debug.isEmpty()) {
        mpv_set_option_string(m_mpv, "terminal", "yes");
        if (debug.contains('='))
            mpv_set_option_string(m_mpv, "msg-level", debug.constData());
    }
    chooseAudioOutput(m_mpv);
    if (mpv_initialize(m_mpv) < 0) {
        mpv_terminate_destroy(m_mpv);
        m_mpv = nullptr;
        return;
    }
    mpv_observe_property(m_mpv, kObsDuration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, kObsTimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(m_mpv, kObsEof, "eof-reached", MPV_FORMAT_FLAG);
    // mpv re-reads observed properties only when something else happens: a file that reaches its
    // end with nothing more to show (a cut file's last picture, audio already done) may never
    // report eof-reached. While running it is asked for now and then.
    m_nudge = new QTimer(this);
    m_nudge->setInterval(250);
    connect(m_nudge, &QTimer::timeout, this, [this] {
        if (m_open && m_running && !m_eof)
            mpv_get_property_async(m_mpv, kAskEof + m_askSerial, "eof-reached", MPV_FORMAT_FLAG);
        else
            m_nudge->stop();
    });

    const QByteArray render = qgetenv("ORVA3_VIDEO_RENDER");
    if (render != "sw" && !createGlRender(render == "gl") && render == "gl")
        qWarning("video: no OpenGL context for the video, software rendering instead");
    if (!m_render) {
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_SW)},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpv_render_context_create(&m_render, m_mpv, params) < 0) {
            m_render = nullptr;
            return;
        }
    }
    // Both callbacks run on mpv's threads: they only post to this object's thread.
    mpv_set_wakeup_callback(
        m_mpv,
        [](void *self) {
            QMetaObject::invokeMethod(static_cast<MpvGraph *>(self), "drainEvents", Qt::QueuedConnection);
        },
        this);
    mpv_render_context_set_update_callback(
        m_render,
        [](void *self) {
            QMetaObject::invokeMethod(static_cast<MpvGraph *>(self), "renderUpdate", Qt::QueuedConnection);
        },
        this);
}

bool MpvGraph::createGlRender(bool forced)
{
    // OpenGL needs a GUI application with a screen (a console tool or a test without one would
    // crash making the surface).
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || !QGuiApplication::primaryScreen())
        return false;
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0); // a swap never waits for the screen on this thread
    format.setAlphaBufferSize(0);
    m_gl = std::make_unique<QOpenGLContext>();
    m_gl->setFormat(format);
    m_glIdle = std::make_unique<QOffscreenSurface>();
    m_glIdle->setFormat(format);
    m_glIdle->create();
    if (!m_gl->create() || !m_glIdle->isValid() || !m_gl->makeCurrent(m_glIdle.get())) {
        m_gl.reset();
        m_glIdle.reset();
        return false;
    }
    QOpenGLFunctions *f = m_gl->functions();
    // A rasteriser on the processor costs more than mpv's own software renderer.
    const QByteArray renderer = reinterpret_cast<const char *>(f->glGetString(GL_RENDERER));
    const bool software = renderer.contains("llvmpipe") || renderer.contains("softpipe") ||
                          renderer.contains("swrast") || renderer.isEmpty();
    bool ok = forced || !software;
    if (ok) {
        mpv_opengl_init_params init{[](void *, const char *name) -> void * {
                                        QOpenGLContext *current = QOpenGLContext::currentContext();
                                        return current
                                                   ? reinterpret_cast<void *>(current->getProcAddress(name))
                                                   : nullptr;
                                    },
                                    nullptr};
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        ok = mpv_render_context_create(&m_render, m_mpv, params) >= 0;
        if (!ok)
            m_render = nullptr;
    }
    if (ok) {
        // The target of frames taken while no view shows.
        f->glGenRenderbuffers(1, &m_idleColor);
        f->glBindRenderbuffer(GL_RENDERBUFFER, m_idleColor);
        f->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA4, 16, 16);
        f->glGenFramebuffers(1, &m_idleFbo);
        f->glBindFramebuffer(GL_FRAMEBUFFER, m_idleFbo);
        f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_idleColor);
        f->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    m_gl->doneCurrent();
    if (!ok) {
        m_gl.reset();
        m_glIdle.reset();
    }
    return ok;
}

void MpvGraph::releaseGl()
{
    if (!m_gl)
        return;
    if (m_gl->makeCurrent(m_glIdle.get())) {
        if (m_render) {
            mpv_render_context_free(m_render);
            m_render = nullptr;
        }
        QOpenGLFunctions *f = m_gl->functions();
        f->glDeleteFramebuffers(1, &m_idleFbo);
        f->glDeleteRenderbuffers(1, &m_idleColor);
        m_gl->doneCurrent();
    }
    m_gl.reset();
    m_glIdle.reset();
}

MpvGraph::~MpvGraph()
{
    if (m_render)
        mpv_render_context_set_update_callback(m_render, nullptr, nullptr);
    releaseGl(); // frees the render context with its OpenGL context current
    delete m_view;
    if (m_render)
        mpv_render_context_free(m_render);
    if (m_mpv) {
        mpv_set_wakeup_callback(m_mpv, nullptr, nullptr);
        mpv_terminate_destroy(m_mpv);
    }
    // Calls already posted die with this object (Qt drops queued calls to a deleted receiver).
}

void MpvGraph::command(std::initializer_list<const char *> args, uint64_t id)
{
    std::vector<const char *> argv(args);
    argv.push_back(nullptr);
    mpv_command_async(m_mpv, id, argv.data());
}

void MpvGraph::setFlag(const char *name, bool value)
{
    int flag = value ? 1 : 0;
    mpv_set_property_async(m_mpv, 0, name, MPV_FORMAT_FLAG, &flag);
}

void MpvGraph::setDouble(const char *name, double value)
{
    mpv_set_property_async(m_mpv, 0, name, MPV_FORMAT_DOUBLE, &value);
}

void MpvGraph::setString(const char *name, const QByteArray &value)
{
    const char *text = value.constData();
    mpv_set_property_async(m_mpv, 0, name, MPV_FORMAT_STRING, &text);
}

void MpvGraph::eofChanged(bool eof)
{
    m_eof = eof;
    if (!eof || !m_open || !m_running)
        return;
    m_running = false;
    if (m_duration > 0)
        m_position = m_duration;
    if (onComplete)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (onComplete)
                    onComplete();
            },
            Qt::QueuedConnection);
}

void MpvGraph::handle(const mpv_event &e)
{
    switch (e.event_id) {
    case MPV_EVENT_START_FILE:
        // The entry our loadfile started; ends of earlier entries arrive before it.
        if (m_loading && m_loadingEntry == 0)
            m_loadingEntry = static_cast<const mpv_event_start_file *>(e.data)->playlist_entry_id;
        break;
    case MPV_EVENT_FILE_LOADED:
        if (m_loading && m_loadingEntry != 0)
            m_loaded = true;
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        m_restarted = true;
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(e.data);
        // With keep-open the ordinary end never ends the file: an end here is an error, or
        // the file was replaced or stopped by us.
        if (m_loading && m_loadingEntry != 0 && end->playlist_entry_id == m_loadingEntry &&
            end->reason != MPV_END_FILE_REASON_REDIRECT)
            m_loadFailed = true;
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *p = static_cast<const mpv_event_property *>(e.data);
        if (e.reply_userdata == kObsDuration) {
            m_duration = p->format == MPV_FORMAT_DOUBLE ? *static_cast<double *>(p->data) : 0.0;
            m_durationSeen = m_loaded;
        } else if (e.reply_userdata == kObsTimePos && p->format == MPV_FORMAT_DOUBLE)
            m_position = *static_cast<double *>(p->data);
        else if (e.reply_userdata == kObsEof)
            eofChanged(p->format == MPV_FORMAT_FLAG && *static_cast<int *>(p->data) != 0);
        break;
    }
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        const auto *p = static_cast<const mpv_event_property *>(e.data);
        // A late answer about an earlier run or position says nothing about this one.
        if (e.reply_userdata == kAskEof + m_askSerial && e.error >= 0 && p->format == MPV_FORMAT_FLAG &&
            *static_cast<int *>(p->data) != 0)
            eofChanged(true);
        break;
    }
    case MPV_EVENT_SET_PROPERTY_REPLY:
        if (e.error < 0 && qEnvironmentVariableIsSet("ORVA3_VIDEO_DEBUG"))
            qWarning("video: a property change failed: %s", mpv_error_string(e.error));
        break;
    case MPV_EVENT_COMMAND_REPLY:
        if (e.reply_userdata != 0 && e.reply_userdata == m_shotRequest) {
            m_shotDone = true;
            m_shot = QImage();
            const auto *reply = static_cast<const mpv_event_command *>(e.data);
            if (e.error < 0 || reply->result.format != MPV_FORMAT_NODE_MAP)
                break;
            const mpv_node_list *map = reply->result.u.list;
            int64_t w = 0, h = 0, stride = 0;
            const mpv_byte_array *data = nullptr;
            QByteArray format;
            for (int i = 0; i < map->num; ++i) {
                const char *key = map->keys[i];
                const mpv_node &v = map->values[i];
                if (!std::strcmp(key, "w") && v.format == MPV_FORMAT_INT64)
                    w = v.u.int64;
                else if (!std::strcmp(key, "h") && v.format == MPV_FORMAT_INT64)
                    h = v.u.int64;
                else if (!std::strcmp(key, "stride") && v.format == MPV_FORMAT_INT64)
                    stride = v.u.int64;
                else if (!std::strcmp(key, "format") && v.format == MPV_FORMAT_STRING)
                    format = v.u.string;
                else if (!std::strcmp(key, "data") && v.format == MPV_FORMAT_BYTE_ARRAY)
                    data = v.u.ba;
            }
            // bgr0 is the byte order of QImage's RGB32 on little-endian machines.
            if (!data || format != "bgr0" || w <= 0 || h <= 0 || stride < w * 4 ||
                int64_t(data->size) < stride * h)
                break;
            m_shot = QImage(int(w), int(h), QImage::Format_RGB32);
            for (int y = 0; y < h; ++y)
                std::memcpy(m_shot.scanLine(y), static_cast<const uchar *>(data->data) + y * stride,
                            size_t(w) * 4);
        }
        break;
    default:
        break;
    }
}

void MpvGraph::drainEvents()
{
    if (!m_mpv)
        return;
    for (;;) {
        const mpv_event *e = mpv_wait_event(m_mpv, 0);
        if (e->event_id == MPV_EVENT_NONE)
            break;
        handle(*e);
    }
}

bool MpvGraph::pump(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        const mpv_event *e = mpv_wait_event(m_mpv, std::min<double>(0.05, double(left) / 1000.0));
        if (e->event_id != MPV_EVENT_NONE)
            handle(*e);
        // Frames are taken while we wait, or mpv waits for us.
        if (m_framePending)
            consumeFrame();
    }
    return true;
}

bool MpvGraph::open(const QString &path, int timeoutMs)
{
    if (!ready())
        return false;
    close();
    m_loading = true;
    m_loaded = m_restarted = m_loadFailed = m_durationSeen = false;
    m_loadingEntry = 0;
    m_duration = m_position = 0;
    m_eof = m_running = false;
    m_framesShown = 0;
    setFlag("pause", true);
    // MPEG program streams seek by byte position and land late, past the target, where an
    // exact seek cannot go back: start such seeks a second early and decode up to the target.
    const FormatRow *row = FormatOfFile(path.toStdString());
    setDouble("hr-seek-demuxer-offset", row && (row->traits & kByteSeeking) ? 1.0 : 0.0);
    // The file's sound chain is built with the balance in place.
    setString("af", balanceFilter());
    const QByteArray file = QFile::encodeName(path);
    // A local path or a network address (the internet road hands failed streams over).
    command({"loadfile", file.constData(), "replace"});
    const bool ok = pump([this] { return m_loadFailed || (m_loaded && m_restarted); }, timeoutMs);
    // The length comes as a property change that may follow the restart.
    if (ok && !m_loadFailed)
        pump([this] { return m_durationSeen; }, 500);
    m_loading = false;
    if (!ok || m_loadFailed) {
        command({"stop"});
        pump([] { return false; }, 0);
        return false;
    }
    m_open = true;
    // The volume, balance and rate of the graph stay with the next file.
    setVolume(m_volume);
    setRate(m_rate);
    updateViewVisibility();
    return true;
}

void MpvGraph::close()
{
    if (!m_mpv)
        return;
    if (m_open)
        command({"stop"});
    m_open = m_running = m_eof = false;
    m_duration = m_position = 0;
    updateViewVisibility();
}

void MpvGraph::run()
{
    if (!m_open)
        return;
    if (m_eof) {
        command({"seek", "0", "absolute+exact"});
        m_position = 0;
        m_eof = false;
    }
    m_running = true;
    ++m_askSerial;
    setFlag("pause", false);
    m_nudge->start();
}

void MpvGraph::pause()
{
    if (!m_open)
        return;
    m_running = false;
    setFlag("pause", true);
}

void MpvGraph::stop()
{
    if (!m_open)
        return;
    m_running = false;
    setFlag("pause", true);
    seek(0);
}

void MpvGraph::seek(uint32_t ms)
{
    if (!m_open)
        return;
    const QByteArray seconds = QByteArray::number(double(ms) / 1000.0, 'f', 3);
    command({"seek", seconds.constData(), "absolute+exact"});
    ++m_askSerial;
    m_position = double(ms) / 1000.0;
    if (m_duration <= 0 || m_position < m_duration)
        m_eof = false;
}

uint32_t MpvGraph::duration() const
{
    return m_open ? uint32_t(std::llround(std::max(m_duration, 0.0) * 1000)) : 0;
}

uint32_t MpvGraph::position() const
{
    if (!m_open)
        return 0;
    // The last frame may be stamped a little past the container's length.
    const double pos = m_duration > 0 ? std::min(m_position, m_duration) : m_position;
    return uint32_t(std::llround(std::max(pos, 0.0) * 1000));
}

double MpvGraph::mpvVolume(int units)
{
    if (units <= 0)
        return 0.0;
    const double db = double(std::min(units, 10000) - 10000) / 100.0;
    return 100.0 * std::cbrt(std::pow(10.0, db / 20.0));
}

double MpvGraph::balanceOut(int units)
{
    units = std::clamp(units, -10000, 10000);
    if (units == 0)
        return 0.0;
    const double gain = std::pow(10.0, -double(std::abs(units)) / 2000.0);
    return units > 0 ? 1.0 - gain : -(1.0 - gain);
}

void MpvGraph::setVolume(int units)
{
    m_volume = units;
    if (m_mpv)
        setDouble("volume", mpvVolume(units));
}

void MpvGraph::setBalance(int units)
{
    const bool changed = units != m_balance;
    m_balance = units;
    if (!m_mpv || !m_open || !changed || m_balancePending)
        return;
    // mpv's lavfi filters take no commands here, so a new balance is a new filter list (the
    // sound chain is rebuilt); a dragged slider's values are taken together.
    m_balancePending = true;
    QTimer::singleShot(50, this, [this] {
        m_balancePending = false;
        if (m_open)
            setString("af", balanceFilter());
    });
}

QByteArray MpvGraph::balanceFilter() const
{
    return "@balance:lavfi=[stereotools=balance_out=" + QByteArray::number(balanceOut(m_balance), 'f', 6) +
           "]";
}

void MpvGraph::setRate(double rate)
{
    if (!(rate > 0))
        return;
    m_rate = rate;
    if (m_mpv)
        setDouble("speed", std::clamp(rate, 0.01, 100.0));
}

QImage MpvGraph::screenshot()
{
    if (!m_open)
        return {};
    m_shotRequest = m_nextRequest++;
    m_shotDone = false;
    command({"screenshot-raw", "video"}, m_shotRequest);
    pump([this] { return m_shotDone; }, 5000);
    m_shotRequest = 0;
    return std::exchange(m_shot, QImage());
}

void MpvGraph::setView(QObject *host)
{
    auto *widget = qobject_cast<QWidget *>(host);
    if (widget == m_host && m_view)
        return;
    if (m_view && widget && m_surface) {
        // The surface keeps its context's work: the view moves to the new host.
        m_host = widget;
        m_host->installEventFilter(m_view);
        m_view->setParent(widget);
        m_view->setGeometry(widget->rect());
        m_view->lower();
        updateViewVisibility();
        return;
    }
    delete m_view;
    m_surface = nullptr;
    m_host = widget;
    if (widget) {
        m_view = new VideoView(*this, widget);
        if (m_gl) {
            m_surface = new GlSurface(*this);
            QWidget *container = QWidget::createWindowContainer(m_surface, m_view);
            container->setObjectName(QStringLiteral("VideoSurface"));
            container->setAttribute(Qt::WA_TransparentForMouseEvents);
            container->setGeometry(m_view->rect());
        }
    }
    updateViewVisibility();
}

void MpvGraph::updateViewVisibility()
{
    if (!m_view)
        return;
    m_view->setVisible(m_open);
    if (m_open && m_surface)
        renderGl();
    else if (m_open)
        m_view->update();
}

void MpvGraph::setKeepAspect(bool keep)
{
    m_keepAspect = keep;
    if (m_mpv)
        setFlag("keepaspect", keep);
    if (m_surface)
        renderGl();
    else if (m_view)
        m_view->update();
}

bool MpvGraph::renderFrame(uchar *pixels, QSize size, size_t stride, const char *pixelFormat)
{
    int wh[2] = {size.width(), size.height()};
    int block = 0; // never wait for the frame's display time on this thread
    char *format = const_cast<char *>(pixelFormat);
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, wh},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, pixels},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    const bool rendered = mpv_render_context_render(m_render, params) >= 0;
    if (rendered && m_framePending) {
        m_framePending = false;
        ++m_framesShown;
    }
    return rendered;
}

void MpvGraph::consumeFrame()
{
    if (m_gl) {
        if (!m_gl->makeCurrent(m_glIdle.get()))
            return;
        mpv_opengl_fbo fbo{int(m_idleFbo), 16, 16, 0};
        int block = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        if (mpv_render_context_render(m_render, params) >= 0 && m_framePending) {
            m_framePending = false;
            ++m_framesShown; // as the software path counts it
        }
        return;
    }
    alignas(64) static uchar scratch[16 * 16 * 4];
    renderFrame(scratch, QSize(16, 16), 16 * 4);
}

void MpvGraph::renderUpdate()
{
    if (!m_render)
        return;
    const uint64_t flags = mpv_render_context_update(m_render);
    if (!(flags & MPV_RENDER_UPDATE_FRAME))
        return;
    m_framePending = true;
    if (m_surface && m_view && m_view->isVisible() && m_surface->isExposed())
        renderGl();
    else if (!m_gl && m_view && m_view->isVisible() && !m_view->size().isEmpty())
        m_view->repaint(); // now: a frame waiting for the next paint holds mpv's video thread
    else
        consumeFrame();
}

void MpvGraph::renderGl()
{
    if (!m_gl || !m_surface || !m_open || !m_gl->makeCurrent(m_surface)) {
        if (m_framePending)
            consumeFrame();
        return;
    }
    const QSize size = m_surface->size() * m_surface->devicePixelRatio();
    mpv_opengl_fbo fbo{int(m_gl->defaultFramebufferObject()), size.width(), size.height(), 0};
    int flip = 1; // the window's framebuffer has its origin at the bottom
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flip},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(m_render, params) < 0)
        return;
    m_gl->swapBuffers(m_surface);
    mpv_render_context_report_swap(m_render);
    if (m_framePending) {
        m_framePending = false;
        ++m_framesShown;
    }
}

void MpvGraph::paint(QWidget *target, const QRegion &region)
{
    QPainter p(target);
    const QSize size = target->size();
    if (!m_open || size.isEmpty()) {
        p.fillRect(target->rect(), Qt::black);
        return;
    }
    // The usual case: the whole view is to be painted into the window's raster backing store
    // (an XShm image in X11's pixel format). mpv draws straight into it at the view's place:
    // no buffer of ours, no copy. Siblings above the view within the region are painted after.
    QPaintDevice *device = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    if (device && device->devType() == QInternal::Image && region.contains(target->rect())) {
        auto *image = static_cast<QImage *>(device);
        const QTransform t = p.deviceTransform();
        const QRect place = t.mapRect(QRectF(target->rect())).toAlignedRect();
        // bgr0 is RGB32's byte order on little-endian machines; bgra, opaque, the premultiplied
        // ARGB32 that Qt's X11 backing store uses.
        const bool opaque = image->format() == QImage::Format_RGB32;
        const bool alpha = image->format() == QImage::Format_ARGB32_Premultiplied ||
                           image->format() == QImage::Format_ARGB32;
        if ((opaque || alpha) && t.type() <= QTransform::TxScale && image->rect().contains(place) &&
            !place.isEmpty()) {
            uchar *at =
                image->bits() + qsizetype(place.y()) * image->bytesPerLine() + qsizetype(place.x()) * 4;
            if (renderFrame(at, place.size(), size_t(image->bytesPerLine()), alpha ? "bgra" : "bgr0")) {
                return;
            }
        }
    }
    const qreal dpr = target->devicePixelRatioF();
    const QSize pixels = (QSizeF(size) * dpr).toSize();
    if (pixels != m_bufferSize) {
        m_bufferStride = (size_t(pixels.width()) * 4 + 63) & ~size_t(63);
        m_buffer.reset(
            static_cast<uchar *>(std::aligned_alloc(64, m_bufferStride * size_t(pixels.height()))));
        m_bufferSize = m_buffer ? pixels : QSize();
    }
    if (!m_buffer || !renderFrame(m_buffer.get(), pixels, m_bufferStride)) {
        p.fillRect(target->rect(), Qt::black);
        return;
    }
    QImage frame(m_buffer.get(), pixels.width(), pixels.height(), qsizetype(m_bufferStride),
                 QImage::Format_RGB32);
    frame.setDevicePixelRatio(dpr);
    p.drawImage(0, 0, frame);
}

} // namespace orva3::video
