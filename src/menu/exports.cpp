// The library's C interface over ContextMenu and the menu files.
#include "menu/contextmenu.h"
#include "menu/menufiles.h"
#include "menu/orva3_menu.h"
#include "platform/registrystore.h"

#include <atomic>
#include <cstring>
#include <string>

using namespace orva3::menu;

// The handle behind the C interface; it owns the strings that the handed-out entries point into.
struct orva3_menu {
    ContextMenu menu;
    // The texts handed out by the last query (UTF-8), alive until the next one.
    std::string texts[ORVA3_MENU_ENTRY_COUNT];
    // Indexed by offset rather than by the entry's place in the result, so each offset's text
    // stays put until that offset is queried again.
    std::string helps[ORVA3_MENU_ENTRY_COUNT];
};

namespace {
// Counts live handles so that DllCanUnloadNow can tell whether any are still in use.
std::atomic<int> g_alive{0}; // menu objects not yet destroyed
} // namespace

extern "C" {

orva3_menu *orva3_menu_create(void)
{
    ++g_alive;
    return new orva3_menu;
}

void orva3_menu_destroy(orva3_menu *menu)
{
    if (!menu)
        return;
    delete menu;
    --g_alive;
}

int orva3_menu_initialize(orva3_menu *menu, const char *const *paths, int count)
{
    if (!menu)
        return -1;
    QList<QByteArray> files;
    // A null paths array gives an empty selection; a null entry among the first count discards
    // every path read so far, so Initialize fails and -1 is returned.
    for (int i = 0; paths && i < count; ++i) {
        if (!paths[i]) {
            files.clear();
            break;
        }
        files << QByteArray(paths[i]);
    }
    return menu->menu.Initialize(files) ? 0 : -1;
}

int orva3_menu_query(orva3_menu *menu, orva3_menu_entry *entries, int capacity)
{
    if (!menu)
        return -1;
    const QList<int> shown = menu->menu.QueryContextMenu();
    const MenuTexts &texts = menu->menu.texts();
    // Writes at most capacity entries but returns the full count; entries may be null to get the
    // count alone.
    for (int i = 0; i < shown.size() && entries && i < capacity; ++i) {
        const int offset = shown[i];
        const EntryInfo &info = kEntries[size_t(offset)];
        menu->texts[offset] = texts.caption(offset).toStdString();
        menu->helps[offset] = texts.help(offset).toStdString();
        entries[i] = {offset, info.verb, info.letter, menu->texts[offset].c_str(),
                      menu->helps[offset].c_str()};
    }
    return int(shown.size());
}

int orva3_menu_invoke(orva3_menu *menu, int offset)
{
    return menu ? menu->menu.InvokeCommand(offset) : -1;
}

int orva3_menu_command_string(orva3_menu *menu, int offset, char *buffer, size_t size)
{
    if (!menu || offset < 0 || offset > kLastCommand)
        return -1;
    const std::string text = menu->menu.texts().help(offset).toStdString();
    if (buffer && size > 0) {
        // Example: a 10-byte text and size 5 copy at most 4 bytes, fewer if byte 4 is
        // mid-character, then a terminating zero; the return stays 10.
        size_t n = std::min(text.size(), size - 1);
        // Never half a character: step back over UTF-8 continuation bytes at the cut.
        while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xc0) == 0x80)
            --n;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return int(text.size());
}

int orva3_menu_offset_of(const char *verb)
{
    return verb ? offsetOfVerb(QString::fromUtf8(verb)) : -1;
}

int DllRegisterServer(void)
{
    const PlayerLocation player = PlayerLocation::read(orva3::platform::RegistryStore::currentUser());
    return registerMenus(findHelper(), MenuTexts::load(player)) ? 0 : -1;
}

int DllUnregisterServer(void)
{
    return unregisterMenus() ? 0 : -1;
}

int DllCanUnloadNow(void)
{
    // Zero means the library may be unloaded: no handle is alive.
    return g_alive.load() == 0 ? 0 : 1;
}

int orva3_menu_registered(void)
{
    return menusRegistered() ? 1 : 0;
}

} // extern "C"
