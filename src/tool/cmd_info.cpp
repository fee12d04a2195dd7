// orva3-tool info FILE…: the file information the player reads for each file.
#include "player/covers/coverfinder.h"
#include "player/fileinfo.h"
#include "toolcommand.h"

#include <QFileInfo>

namespace orva3::tool {

namespace {

// Writes one "Key=value" line per field; carriage returns inside the comment are written as the
// two characters "\r".
void printInfo(const TStreamInfo &info, bool ok, QTextStream &out)
{
    out << "FileName=" << info.FileName << '\n'
        << "Result=" << (ok ? "true" : "false") << '\n'
        << "Channels=" << info.Channels << '\n'
        << "FileSize=" << info.FileSize << '\n'
        << "SampleRate=" << info.SampleRate << '\n'
        << "BitRate=" << info.BitRate << '\n'
        << "Duration=" << info.Duration << '\n'
        << "Title=" << info.Title << '\n'
        << "Artist=" << info.Artist << '\n'
        << "Album=" << info.Album << '\n'
        << "Year=" << info.Year << '\n'
        << "Genre=" << info.Genre << '\n'
        << "Comment=" << QString(info.Comment).replace(QLatin1Char('\r'), QStringLiteral("\\r")) << '\n'
        << "VideoCodec=" << info.VideoCodec << '\n'
        << "AudioCodec=" << info.AudioCodec << '\n';
}

// Where the cover comes from, its type and size ("Cover=none" without one).
void printCover(const QString &fileName, QTextStream &out)
{
    // The cover is looked up by the file's absolute path; describeCover gives the text after
    // "Cover=".
    out << "Cover=" << covers::describeCover(covers::findCover(QFileInfo(fileName).absoluteFilePath()))
        << '\n';
}

const ToolCommand infoCommand("info", "info FILE...   (file information as the player reads it)",
                              [](const QStringList &args, ToolIo &io) {
                                  // Without any file the usage is shown and the exit status is 2.
                                  if (args.isEmpty()) {
                                      io.err << "usage: orva3-tool info FILE...\n";
                                      return 2;
                                  }
                                  // One context serves every file of the run.
                                  FileInfoContext ctx;
                                  int failures = 0;
                                  for (int i = 0; i < args.size(); ++i) {
                                      // A blank line separates the blocks of consecutive files.
                                      if (i > 0)
                                          io.out << '\n';
                                      TStreamInfo info;
                                      // A file whose information cannot be read is still printed,
                                      // with Result=false, and counted; the exit status is 1 when
                                      // any file failed.
                                      const bool ok = GetFileInfo(args[i], info, false, ctx);
                                      printInfo(info, ok, io.out);
                                      printCover(args[i], io.out);
                                      failures += ok ? 0 : 1;
                                  }
                                  return failures ? 1 : 0;
                              });

} // namespace

} // namespace orva3::tool
