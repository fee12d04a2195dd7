#pragma once
// The video graph on libmpv: one mpv core per graph, its render API drawing into a widget of
// ours (software rendering into the window's backing store, or OpenGL into a child surface),
// its events handed to the user-interface thread.
//
// Threads: the graph and its view live on the user-interface thread. mpv calls two callbacks on
// its own threads (new events, a new frame); both only post a queued call to the graph. mpv is
// never called synchronously while a frame may be rendered: commands and property changes are
// asynchronous, values come from observed properties.

#include "player/videograph.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <mpv/client.h>
#include <mpv/render.h>

class QOffscreenSurface;
class QOpenGLContext;

#include <cstdlib>

namespace orva3::video {

class MpvGraph;

// The picture: put over the whole of its host widget, follows its size, lets the mouse through
// to the host (double clicks and menus are the host's).
class VideoView final : public QWidget {
public:
    VideoView(MpvGraph &graph, QWidget *host);

protected:
    void paintEvent(QPaintEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MpvGraph &m_graph;
};

// The OpenGL target: a native child window of the view that mpv draws into with the graph's
// context; it lets the mouse through to the window below.
class GlSurface final : public QWindow {
public:
    explicit GlSurface(MpvGraph &graph);

protected:
    void exposeEvent(QExposeEvent *) override;
    void resizeEvent(QResizeEvent *) override;

private:
    MpvGraph &m_graph;
};

class MpvGraph final : public QObject, public VideoGraph {
    Q_OBJECT
public:
    MpvGraph();
    ~MpvGraph() override;
    bool ready() const { return m_mpv && m_render; }
    // The frames go through OpenGL (else mpv's software renderer). ORVA3_VIDEO_RENDER=gl or sw
    // forces either; without it OpenGL is taken when a context can be made on a GPU.
    bool usesOpenGL() const { return m_gl != nullptr; }

    bool open(const QString &path, int timeoutMs) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    void run() override;
    void pause() override;
    void stop() override;
    void seek(uint32_t ms) override;
    uint32_t duration() const override;
    uint32_t position() const override;
    void setVolume(int units) override;
    int volume() const override { return m_volume; }
    void setBalance(int units) override;
    int balance() const override { return m_balance; }
    void setRate(double rate) override;
    double rate() const override { return m_rate; }
    QImage screenshot() override;
    void setView(QObject *host) override;
    void setKeepAspect(bool keep) override;
    uint64_t framesShown() const override { return m_framesShown; }

    // Draws the current frame over the whole of `target` (the view's paint event for region).
    void paint(QWidget *target, const QRegion &region);
    // Draws the current frame into the OpenGL surface and shows it.
    void renderGl();

    // mpv's percent volume (its curve is cubic) for a level in the graph's units.
    static double mpvVolume(int units);
    // stereotools' balance_out for a balance in the graph's units.
    static double balanceOut(int units);

private Q_SLOTS:
    void drainEvents();
    void renderUpdate();

private:
    struct AlignedFree {
        void operator()(uchar *p) const { std::free(p); }
    };
    void handle(const mpv_event &e);
    void eofChanged(bool eof); // the end reached (once per run) or left
    // Waits for mpv's events (not the application's) until done() or the time-out.
    bool pump(const std::function<bool()> &done, int timeoutMs);
    void setFlag(const char *name, bool value);
    void setDouble(const char *name, double value);
    void setString(const char *name, const QByteArray &value);
    void command(std::initializer_list<const char *> args, uint64_t id = 0);
    bool renderFrame(uchar *pixels, QSize size, size_t stride, const char *pixelFormat = "bgr0");
    // A frame nobody shows is still taken, or mpv waits for it and playback stalls.
    void consumeFrame();
    bool createGlRender(bool forced);
    void releaseGl();
    void updateViewVisibility();
    QByteArray balanceFilter() const;

    mpv_handle *m_mpv = nullptr;
    mpv_render_context *m_render = nullptr;
    QPointer<QWidget> m_host;
    QPointer<VideoView> m_view;
    std::unique_ptr<QOpenGLContext> m_gl;
    std::unique_ptr<QOffscreenSurface> m_glIdle; // current while frames nobody shows are taken
    unsigned m_idleFbo = 0, m_idleColor = 0;
    GlSurface *m_surface = nullptr;               // in m_view, which owns its container
    std::unique_ptr<uchar, AlignedFree> m_buffer; // 64-byte aligned rows for the renderer
    QSize m_bufferSize;
    size_t m_bufferStride = 0;

    bool m_open = false;
    bool m_loading = false;
    bool m_loaded = false;
    bool m_restarted = false;
    bool m_loadFailed = false;
    bool m_durationSeen = false;
    int64_t m_loadingEntry = 0; // the playlist entry of the file being opened
    bool m_running = false;     // run() was asked and no end reached since
    bool m_eof = false;
    bool m_framePending = false;
    bool m_keepAspect = true;
    double m_duration = 0;
    double m_position = 0;
    int m_volume = 10000;
    int m_balance = 0;
    double m_rate = 1.0;
    uint64_t m_framesShown = 0;
    QTimer *m_nudge = nullptr; // while running: asks for eof-reached
    uint64_t m_askSerial = 0;  // grows with every run and seek
    uint64_t m_nextRequest = 1;
    // The reply to the last screenshot request.
    uint64_t m_shotRequest = 0;
    bool m_balancePending = false; // a new filter list is on its way
    bool m_shotDone = false;
    QImage m_shot;
};

} // namespace orva3::video
