#pragma once
// The player's format knowledge: file information per kind of medium, the playable extension
// lists, the open-dialog filter and the shell information file.
//
// GetFileInfo may run on any thread (the playlist scans in the background): it uses readers of
// its own per call and only thread-safe engine calls.

#include "formats/mediakinds.h"
#include "player/streaminfo.h"

#include <QString>

namespace orva3 {

class InputPluginHost;

struct FileInfoContext {
    bool pluginFirst = true; // SYSTEM PluginFirst
    bool wmaReady = true;
    bool cdReady = true;
    InputPluginHost *plugins = nullptr; // none: no plugin recognises anything

    MediaReady ready() const { return {wmaReady, cdReady}; }
};

bool GetFileInfo(const QString &FileName, TStreamInfo &Info, bool PluginOnly, const FileInfoContext &ctx);

QString GetVideoExts();
QString GetAudioExts(const FileInfoContext &ctx);
QString GetPluginExts(const FileInfoContext &ctx);
QString PlayAbleFileExts(const FileInfoContext &ctx);

// What else the shell information file lists (filled by the playlist and converter parts).
struct ShellInfoExtras {
    QString playlistPatterns; // patterns of the playlist plugins
    QString encoderReadable;  // patterns the converter reads through encoder plugins
};
// Writes program path + "_shell.ini" (never when the program folder is read-only).
void WriteShellInfo(const FileInfoContext &ctx, const ShellInfoExtras &extras);
QString ShellInfoPath();

// Upper-cased extension with its dot ("" when none), or "http://" for network addresses.
QString RoadKey(const QString &FileName);

} // namespace orva3
