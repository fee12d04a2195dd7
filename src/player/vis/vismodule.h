#pragma once
// The pieces the visualisation list is made of: the data block handed to a visualisation each
// frame, the interface every running visualisation offers (the seven slots of a plugin
// header), the handle the list keeps, and a list entry.

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace orva3 {

// The per-frame data of visualisations that take it from the host: values 0 … 199 are the
// spectrum bands, value 200 the left channel's level (0 … 32768), the rest stay 0.
struct TVisData {
    static constexpr int kBands = 200;
    static constexpr int kLevel = 200;
    std::array<int32_t, 1024> values{};
};

// A running visualisation. Own-kind visualisations (and the built-in one) get TVisData with
// Render; the other kind reads the channel's sound itself in RenderChannel.
class TVisModule {
public:
    virtual ~TVisModule() = default;
    // The library the visualisation came from (kBuiltInModule for the built-in one).
    uintptr_t Module = 0;

    virtual QString GetName() = 0;
    virtual void Init(int width, int height) = 0;
    virtual int Render(const TVisData &data, QImage &dc) = 0;
    virtual void Deinit() = 0;
    virtual int Clicked(int x, int y) = 0;
    virtual void Resize(int width, int height) = 0;
    virtual void Command(const QString &text) = 0;
    // Only for visualisations that are not of the own kind.
    virtual void RenderChannel(uint32_t channel, QImage &dc)
    {
        (void)channel;
        (void)dc;
    }
};

inline constexpr uintptr_t kBuiltInModule = 777555;

// What the list keeps of a running visualisation. Handle is not owned (the host keeps every
// instance it ever created until it ends); nullptr is the empty handle.
struct TVisHandle {
    TVisModule *Handle = nullptr;
    bool IsOwnKind = false;
    bool isEmpty() const { return Handle == nullptr; }
};

struct TVisInfo {
    TVisHandle Instance;
    QString Name;
    QString FileName; // without folder; the list key (compared without regard to case)
};

// Creates running visualisations from plugin files. The host can only add plugins while it
// has a loader (that is what makes the player's VisHostReady true).
class TVisPluginLoader {
public:
    virtual ~TVisPluginLoader() = default;
    // An instance of the plugin at path, initialised to width × height; nullptr when no kind
    // of visualisation accepts the file. ownKind: whether it takes TVisData.
    virtual std::unique_ptr<TVisModule> Create(const QString &path, int width, int height, bool &ownKind) = 0;
};

} // namespace orva3
