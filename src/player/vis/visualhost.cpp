/*
 * Keeps the list of visualisations (m_list) and owns every instance ever created (m_instances).
 * Removing an entry never frees its instance, so a handle held elsewhere stays valid. m_visIndex
 * is 1-based, with 0 meaning off, and m_current holds that entry's handle; SetVisIndex keeps the
 * two together. Every call into a visualisation goes through pluginCall. The source supplies the
 * channel, area and player mode, and is told when the list changes.
 */
#include "player/vis/visualhost.h"

#include "base/apppaths.h"
#include "base/inifile.h"
#include "base/logging.h"
#include "base/options.h"
#include "base/settings.h"
#include "player/vis/builtinvis.h"
#include "player/vis/visdata.h"

#include <QFileInfo>
#include <QSize>

#include <exception>

namespace orva3 {

namespace {

const QString kSection = QStringLiteral("Visual");

// Plugin libraries are not loaded yet: no file is accepted, so none is added.
class TNoVisPluginLoader final : public TVisPluginLoader {
public:
    // The default loader returns nullptr, so AddVisPlugin fails until SetPluginLoader installs
    // another loader.
    std::unique_ptr<TVisModule> Create(const QString &, int, int, bool &) override { return nullptr; }
};

// A stored or given name must name a file in the plugins folder, nothing outside it.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

QString fileNamePart(const QString &path)
{
    // This uses the last separator of either kind. With none, −1 + 1 = 0, and the whole path is
    // returned.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

// A call into a plugin: whatever it throws stops here (nothing may cross back into a plugin's
// C interface or the caller's event loop), with the reason in the log. False when it threw.
template <typename Fn> bool pluginCall(const char *what, Fn &&fn)
{
    try {
        fn();
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcPlayer, "visualisation plugin, %s: %s", what, e.what());
    } catch (...) {
        qCWarning(lcPlayer, "visualisation plugin, %s: an exception of unknown type", what);
    }
    return false;
}

} // namespace

void ResizeInstance(const TVisHandle &handle, int width, int height)
{
    if (handle.isEmpty())
        return;
    // Any exception thrown by the call is logged and dropped.
    pluginCall("resize", [&] { handle.Handle->Resize(width, height); });
}

void RenderInstance(const TVisHandle &handle, uint32_t channel, QImage &dc)
{
    if (handle.isEmpty())
        return;
    pluginCall("render", [&] {
        // Own-kind visualisations get the host's computed bands; the others read the channel in
        // RenderChannel.
        if (handle.IsOwnKind)
            handle.Handle->Render(VisDataFromChannel(channel), dc);
        else
            handle.Handle->RenderChannel(channel, dc);
    });
}

int TVisStatusIcon::Frame(TPlayerMode mode)
{
    // On the first call or after a mode change, the count restarts with base 0. 52 calls return
    // base 0, and from the 53rd call onward the base is 3. The result is base plus 0 for playing,
    // 1 for paused and 2 otherwise, so it runs 0 … 5.
    if (!m_started || mode != m_lastMode) {
        m_started = true;
        m_lastMode = mode;
        m_counter = 0;
        m_base = 0;
    } else if (m_counter <= 50) {
        ++m_counter;
    } else {
        m_base = 3;
    }
    const int own = mode == plmPlaying ? 0 : mode == plmPaused ? 1 : 2;
    return m_base + own;
}

TVisualHost::TVisualHost(std::unique_ptr<TVisSource> source)
    : m_source(std::move(source)), m_loader(std::make_unique<TNoVisPluginLoader>())
{}

TVisualHost::~TVisualHost() = default;

void TVisualHost::RegisterBuiltIn(const QString &programFileName)
{
    const QString fileName = fileNamePart(programFileName);
    // There is at most one built-in entry: it is not added when one already exists or when its
    // file name is already listed.
    for (const TVisInfo &info : std::as_const(m_list))
        if (info.Instance.Handle && info.Instance.Handle->Module == kBuiltInModule)
            return;
    if (indexOf(fileName) >= 0)
        return;
    auto builtIn = std::make_unique<TBuiltInVis>();
    TVisInfo info;
    info.Instance = TVisHandle{builtIn.get(), true};
    info.Name = builtIn->GetName();
    info.FileName = fileName;
    m_instances.push_back(std::move(builtIn));
    // Prepended, it becomes entry 1, so a current index above 0 moves up by one to keep the same
    // entry current.
    m_list.prepend(info);
    if (m_visIndex > 0) // the same entry stays current
        ++m_visIndex;
}

void TVisualHost::SetPluginLoader(std::unique_ptr<TVisPluginLoader> loader)
{
    m_loader = std::move(loader);
}

int TVisualHost::indexOf(const QString &fileName) const
{
    for (int i = 0; i < m_list.size(); ++i)
        if (m_list[i].FileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TVisualHost::AddVisPlugin(const QString &fileName)
{
    // Names are matched without regard to case, so a second "X.so" after "x.so" is refused.
    if (!HostReady() || !isPlainFileName(fileName) || indexOf(fileName) >= 0)
        return false;
    bool ownKind = true;
    std::unique_ptr<TVisModule> module;
    if (!pluginCall("load", [&] {
            module =
                m_loader->Create(paths::pluginsFolder() + QLatin1Char('/') + fileName, 100, 100, ownKind);
        }))
        module.reset();
    if (!module)
        return false;
    TVisInfo info;
    info.Instance = TVisHandle{module.get(), ownKind};
    // A throwing GetName leaves the entry with an empty name, but the entry is still kept.
    if (!pluginCall("name", [&] { info.Name = module->GetName(); }))
        info.Name.clear();
    info.FileName = fileName;
    m_instances.push_back(std::move(module));
    m_list.append(info);
    ResizeVis();
    m_source->VisListChanged();
    return true;
}

void TVisualHost::RemoveVisPlugin(const QString &fileName)
{
    int found = -1;
    // The comparison uses only the file-name part of each stored name, and the first match wins.
    for (int i = 0; i < m_list.size() && found < 0; ++i)
        if (fileNamePart(m_list[i].FileName).compare(fileName, Qt::CaseInsensitive) == 0)
            found = i;
    if (found < 0)
        return;
    // Positions are 1-based like m_visIndex. Removing an entry before the current one shifts the
    // index down; removing the current entry switches to off.
    const int position = found + 1;
    if (position < m_visIndex)
        --m_visIndex;
    else if (position == m_visIndex) {
        m_visIndex = 0;
        m_current = {};
    }
    m_list.removeAt(found); // the instance stays loaded
    m_source->VisListChanged();
}

void TVisualHost::NextVis()
{
    // An index out of range counts as "off".
    int n = GetVisIndex() + 1;
    // The index wraps from the last entry to off: with three entries it goes 3, 0, 1.
    if (n > m_list.size() || m_list.isEmpty())
        n = 0;
    SetVisIndex(n);
}

void TVisualHost::PrevVis()
{
    int n = GetVisIndex() - 1;
    // From off it wraps to the last entry.
    if (n < 0)
        n = int(m_list.size());
    if (m_list.isEmpty())
        n = 0;
    SetVisIndex(n);
}

void TVisualHost::SetVisIndex(int n)
{
    m_visIndex = n;
    // An index out of range is kept, but with an empty handle; GetVisIndex resets it to 0 later.
    m_current = n >= 1 && n <= m_list.size() ? m_list[n - 1].Instance : TVisHandle{};
}

int TVisualHost::GetVisIndex()
{
    if (m_visIndex < 0 || m_visIndex > m_list.size())
        SetVisIndex(0);
    return m_visIndex;
}

QString TVisualHost::CurrentVisName() const
{
    if (m_visIndex >= 1 && m_visIndex <= m_list.size())
        return m_list[m_visIndex - 1].Name;
    // The name shown while no visualisation is current.
    return QStringLiteral("(отключен)");
}

void TVisualHost::ResizeVis()
{
    if (m_current.isEmpty() || !HostReady())
        return;
    if (const std::optional<QSize> size = m_source->VisArea())
        ResizeInstance(m_current, size->width(), size->height());
}

void TVisualHost::VisClicked(int x, int y)
{
    if (m_current.isEmpty() || !HostReady())
        return;
    pluginCall("click", [&] { m_current.Handle->Clicked(x, y); });
}

void TVisualHost::VisCommand(const QString &text)
{
    // Commands go only to own-kind visualisations.
    if (m_current.isEmpty() || !HostReady() || !m_current.IsOwnKind)
        return;
    pluginCall("command", [&] { m_current.Handle->Command(text); });
}

void TVisualHost::SaveVisList(Settings &settings) const
{
    // Written as Count and then Plugin1 … PluginN, in list order, including the built-in entry.
    settings.writeString(kSection, QStringLiteral("Count"), QString::number(m_list.size()));
    for (int n = 1; n <= m_list.size(); ++n)
        settings.writeString(kSection, QStringLiteral("Plugin") + QString::number(n), m_list[n - 1].FileName);
}

void TVisualHost::LoadVisList(const IniFile &settings)
{
    // A count that is not a number reads as 0.
    bool ok = false;
    // The value is trimmed first. A value that is present but not a number fails toInt, and then
    // nothing is loaded.
    const int count =
        settings.readString(kSection, QStringLiteral("Count"), QStringLiteral("0")).trimmed().toInt(&ok);
    if (!ok)
        return;
    // A negative count runs no iterations, and the count is capped by kMaxStoredEntries.
    for (int n = 1; n <= std::min(count, kMaxStoredEntries); ++n) {
        const QString fileName = settings.readString(kSection, QStringLiteral("Plugin") + QString::number(n));
        if (indexOf(fileName) < 0) // the built-in entry is already listed
            AddVisPlugin(fileName);
    }
}

bool TVisualHost::Render(QImage &target)
{
    if (m_current.isEmpty() || target.isNull())
        return false;
    // The visualisation is resized to the target on every frame, so a target that changes size is
    // followed without a separate call.
    ResizeInstance(m_current, target.width(), target.height());
    RenderInstance(m_current, m_source->VisChannel(), target);
    if (options().showStatus)
        drawStatusIcon(target);
    return true;
}

void TVisualHost::drawStatusIcon(QImage &target)
{
    // The index runs 0 … 5; when fewer icons are loaded, nothing is drawn.
    const int index = m_status.Frame(m_source->VisMode());
    if (index >= m_statusImages.size())
        return;
    // Converted so that pixel() returns plain RGB values to combine.
    const QImage icon = m_statusImages[index].convertToFormat(QImage::Format_RGB32);
    // The icon is placed at (5, 5) and clipped to the target.
    const QRect area = QRect(QPoint(5, 5), icon.size()).intersected(target.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            target.setPixel(x, y, target.pixel(x, y) | icon.pixel(x - 5, y - 5));
}

} // namespace orva3
