#pragma once
// Finding the media files below a folder.
//
// The order of the result is fixed: files are grouped by extension in the order of the masks,
// and within one extension they come in a depth-first walk (a folder's own files, then its
// subfolders in turn). Every extension sees the same walk, so one walk that sorts each file into
// its extension's bucket yields exactly the rows that one walk per extension would.

#include <QString>
#include <QStringList>

#include <functional>

namespace orva3 {

// The extensions to search, in mask order and each once: ".MP3", ".OGG", … from a mask text of
// "*." + extension + ";" items. The walk through the masks stops at the first item of two
// characters or fewer.
QStringList ExtensionsFromMasks(const QString &masks);

struct Options;

struct FolderScanOptions {
    QStringList extensions; // upper-cased, with the dot
    bool subfolders = true;
    QStringList ignoreFiles;                 // patterns matched against file names
    QStringList ignoreFolders;               // patterns matched against subfolder names
    std::function<bool()> stopRequested;     // asked now and then during the walk; true ends it
    std::function<void(int found)> progress; // after each folder walked: the files found so far
    // An album's CUE sheet beside its audio file stands for it: the file's place in the result
    // holds the sheet's track references ("<sheet>#<n>", cuetracks.h) instead.
    bool cueSheets = false;
};

// The options a playlist's folder add uses: the files of `masks` ("*.mp3;*.ogg;…"), subfolders,
// ignore lists and CUE sheets as the settings say.
FolderScanOptions PlaylistFolderScanOptions(const QString &masks, const Options &settings);

// The paths found below folder, in the order described above. Folders that cannot be read
// contribute nothing; a folder reached twice (through links) is walked once.
QStringList ScanFolder(const QString &folder, const FolderScanOptions &options);

} // namespace orva3
