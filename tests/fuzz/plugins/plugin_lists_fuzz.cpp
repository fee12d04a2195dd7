// The plugin lists are sections of the settings file, which other programs and people edit. Any
// bytes as that file: each kind's list reads back at most its limit of names, none empty, and
// nothing is opened (the registry here only records what it was asked to load).
#include "base/inifile.h"
#include "plugins/pluginkinds.h"
#include "plugins/registry.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace orva3;
using namespace orva3::plugins;

namespace {

class RecordingRegistry final : public RegistryBase {
public:
    explicit RecordingRegistry(int kind) : RegistryBase(kind) {}
    int count() const override { return int(m_names.size()); }
    QString fileNameAt(int index) const override { return m_names.value(index); }
    int Load(const QString &fileName) override
    {
        if (fileName.isEmpty())
            std::abort();
        m_names << fileName;
        return 0;
    }
    bool Unload(int index) override
    {
        if (index < 0 || index >= m_names.size())
            return false;
        m_names.removeAt(index);
        return true;
    }

private:
    QStringList m_names;
};

const QString &settingsPath()
{
    static QTemporaryDir dir;
    static const QString path = dir.path() + QStringLiteral("/orva3.ini");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile f(settingsPath());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        f.write(reinterpret_cast<const char *>(data), qsizetype(size));
    }
    const IniFile settings(settingsPath());
    for (const PluginKind &kind : pluginKinds()) {
        RecordingRegistry registry(kind.code);
        registry.Restore(settings);
        if (registry.count() > kMaxRegistryEntries)
            std::abort();
    }
    (void)PluginListsWritable(settings);
    return 0;
}
