#pragma once
// One logging category per subsystem. Warnings show by default, debug output is off; Qt's own
// switch turns each on or off, e.g. QT_LOGGING_RULES="orva3.audio.debug=true" or
// QT_LOGGING_RULES="orva3.*.debug=true;orva3.playlist.warning=false".
//
// One definition per category, here and nowhere else. Header-only on purpose (its own target,
// orva3_logging): the media backend module links nothing of orva3_base, and a module keeps its
// own copy of each category object; Qt's registry applies the same rules to every copy of a name.

#include <QLoggingCategory>

namespace orva3 {

#define ORVA3_LOGGING_CATEGORY(function, name)                                                               \
    inline const QLoggingCategory &function()                                                                \
    {                                                                                                        \
        static const QLoggingCategory category(name, QtInfoMsg);                                             \
        return category;                                                                                     \
    }

ORVA3_LOGGING_CATEGORY(lcBase, "orva3.base")
ORVA3_LOGGING_CATEGORY(lcPlatform, "orva3.platform")
ORVA3_LOGGING_CATEGORY(lcAudio, "orva3.audio")
ORVA3_LOGGING_CATEGORY(lcPlayer, "orva3.player")
ORVA3_LOGGING_CATEGORY(lcPlaylist, "orva3.playlist")
ORVA3_LOGGING_CATEGORY(lcSkins, "orva3.skins")
ORVA3_LOGGING_CATEGORY(lcPlugins, "orva3.plugins")
ORVA3_LOGGING_CATEGORY(lcShell, "orva3.shell")
ORVA3_LOGGING_CATEGORY(lcConverter, "orva3.converter")
ORVA3_LOGGING_CATEGORY(lcBurner, "orva3.burner")
ORVA3_LOGGING_CATEGORY(lcVideo, "orva3.video")
ORVA3_LOGGING_CATEGORY(lcMenu, "orva3.menu")
ORVA3_LOGGING_CATEGORY(lcTool, "orva3.tool")

#undef ORVA3_LOGGING_CATEGORY

} // namespace orva3
