#pragma once
// TVisualHost: the player's list of visualisations and its one current choice. The built-in
// visualisation is the first entry; plugins join through a TVisPluginLoader. The main window
// renders the current choice into its drawing area on every display tick.
//
// Threads: the user-interface thread only.

#include "player/streaminfo.h"
#include "player/vis/vismodule.h"

#include <QList>
#include <QPoint>
#include <QSize>

#include <memory>
#include <optional>
#include <vector>

namespace orva3 {

class IniFile;
class Settings;

// Module-level calls on one instance; an empty handle does nothing. Exceptions raised inside a
// visualisation are swallowed.
void ResizeInstance(const TVisHandle &handle, int width, int height);
void RenderInstance(const TVisHandle &handle, uint32_t channel, QImage &dc);

// Which picture of the status image list goes over the visualisation: the mode's own picture
// (0 playing, 1 paused, 2 otherwise) for 52 frames after the mode changes, then 3 … 5.
class TVisStatusIcon {
public:
    int Frame(TPlayerMode mode);

private:
    TPlayerMode m_lastMode = plmStandby;
    bool m_started = false;
    int m_counter = 0;
    int m_base = 0;
};

// What the host reads from the player it belongs to, and the one thing it tells it; the player
// hands one over, tests a stand-in.
class TVisSource {
public:
    virtual ~TVisSource() = default;
    // The channel whose samples the visualisations show.
    virtual uint32_t VisChannel() const = 0;
    virtual TPlayerMode VisMode() const = 0;
    // The size of the drawing area a visualisation is fitted to; none when there is no area.
    virtual std::optional<QSize> VisArea() const = 0;
    // A plugin joined or left the list.
    virtual void VisListChanged() = 0;
};

class TVisualHost {
public:
    explicit TVisualHost(std::unique_ptr<TVisSource> source);
    ~TVisualHost();
    TVisualHost(const TVisualHost &) = delete;
    TVisualHost &operator=(const TVisualHost &) = delete;

    // The built-in visualisation as the first entry, under the program's file name (a path
    // is reduced to its file name). Only the first call registers.
    void RegisterBuiltIn(const QString &programFileName);

    // The loader plugins are created with; none (nullptr) means no plugin can be added and
    // ResizeVis, VisClicked and VisCommand do nothing. The host starts with one that accepts
    // no file yet.
    void SetPluginLoader(std::unique_ptr<TVisPluginLoader> loader);
    bool HostReady() const { return m_loader != nullptr; }

    // Adds Plugins/<fileName>; false when it is already listed, is not a plain file name, or
    // no kind of visualisation accepts it. Fires the player's OnPlugChange when added.
    bool AddVisPlugin(const QString &fileName);
    // Removes the first entry of that file name; the current visualisation stays current when
    // an entry before it goes, and the choice becomes 0 when it goes itself.
    void RemoveVisPlugin(const QString &fileName);

    void NextVis();
    void PrevVis();
    void SetVisIndex(int n);
    // The index when it is 0 … count; otherwise it is reset to 0 and 0 is returned.
    int GetVisIndex();
    int VisIndex() const { return m_visIndex; }
    TVisHandle CurrentVis() const { return m_current; }
    QString CurrentVisName() const;
    // Resizes the current visualisation to the player's VideoRender widget.
    void ResizeVis();
    void VisClicked(int x, int y);
    void VisCommand(const QString &text);
    const QList<TVisInfo> &VisualList() const { return m_list; }

    // Section "Visual": "Count" and "Plugin1" … in list order. Write errors are swallowed.
    void SaveVisList(Settings &settings) const;
    void LoadVisList(const IniFile &settings);

    // One frame of the current visualisation from the player's current channel into target,
    // at target's size, with the status icon when ShowStatus is on. false (target untouched)
    // when no visualisation is chosen or target is empty.
    bool Render(QImage &target);
    // A mouse press in the drawing area.
    void Clicked(const QPoint &at) { VisClicked(at.x(), at.y()); }

    // The main window's status pictures (16 × 16, six of them), OR-ed onto the frame at (5, 5).
    void SetStatusImages(const QList<QImage> &images) { m_statusImages = images; }
    const QList<QImage> &StatusImages() const { return m_statusImages; }

    // Loaded plugin libraries stay loaded, so at most this many entries are read back.
    static constexpr int kMaxStoredEntries = 1000;

private:
    int indexOf(const QString &fileName) const;
    void drawStatusIcon(QImage &target);

    std::unique_ptr<TVisSource> m_source;
    QList<TVisInfo> m_list;
    std::vector<std::unique_ptr<TVisModule>> m_instances; // every instance ever created
    std::unique_ptr<TVisPluginLoader> m_loader;
    int m_visIndex = 0;
    TVisHandle m_current;
    TVisStatusIcon m_status;
    QList<QImage> m_statusImages;
};

} // namespace orva3
