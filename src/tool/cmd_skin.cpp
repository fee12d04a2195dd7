// orva3-tool skin list PACKAGE | skin cat PACKAGE ENTRY: what a skin package holds.
#include "toolcommand.h"

#include "skins/package/o3spackage.h"

#include <QFile>

#include <cstdio>

namespace orva3::tool {
namespace {

// Returns true only when OpenPackage accepted the file. Each earlier failure (open, magic) is
// reported on io.err and stops before the package is touched.
bool openPackage(const QString &path, skins::TO3SPackage &package, ToolIo &io)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        io.err << "orva3-tool skin: cannot open " << path << '\n';
        return false;
    }
    // peek leaves the read position at the start for OpenPackage. A file shorter than four bytes
    // yields fewer bytes and fails both comparisons.
    const QByteArray magic = f.peek(4);
    if (magic != "O3SP" && magic != "O3SN") {
        io.err << "orva3-tool skin: " << path << " has no skin package magic\n";
        return false;
    }
    QString why;
    // OpenPackage fills why with its reason for rejecting the file, which is printed after the
    // path.
    if (!package.OpenPackage(f, &why)) {
        io.err << "orva3-tool skin: " << path << ": " << why << '\n';
        return false;
    }
    return true;
}

int skinCommand(const QStringList &args, ToolIo &io)
{
    if (args.size() == 2 && args[0] == u"list") {
        skins::TO3SPackage package;
        if (!openPackage(args[1], package, io))
            return 1;
        io.out << "magic " << package.magic() << ", " << package.EntryCount() << " entries\n";
        for (int i = 0; i < package.EntryCount(); ++i) {
            const skins::TO3SPFileHeader h = package.EntryHeader(i);
            bool damaged = false;
            // The length of the bytes entryBytes returns is shown beside the header's
            // storedLength, so the two can be compared. entryBytes also sets damaged.
            const qsizetype size = package.entryBytes(i, &damaged).size();
            // The name is padded to 32 columns and each number to a 10-wide field. The width is
            // set back to 0 before each literal so the text between the numbers is not padded too.
            io.out << QString::fromLatin1(h.name()).leftJustified(32) << ' ' << qSetFieldWidth(10)
                   << h.storedLength << qSetFieldWidth(0) << " stored " << qSetFieldWidth(10) << size
                   << qSetFieldWidth(0) << (damaged ? " bytes, damaged\n" : " bytes\n");
        }
        return 0;
    }
    if (args.size() == 3 && args[0] == u"cat") {
        skins::TO3SPackage package;
        if (!openPackage(args[1], package, io))
            return 1;
        // Entry names are matched as Latin-1 bytes; a negative index means the package has no such
        // entry.
        const int index = package.indexOf(args[2].toLatin1());
        if (index < 0) {
            io.err << "orva3-tool skin: no entry " << args[2] << '\n';
            return 1;
        }
        bool damaged = false;
        const QByteArray content = package.entryBytes(index, &damaged);
        // A damaged entry writes nothing to stdout and exits 1.
        if (damaged) {
            io.err << "orva3-tool skin: entry " << args[2] << " is damaged\n";
            return 1;
        }
        // Flushing io.out first puts any text it has buffered ahead of the entry. fwrite then
        // sends the bytes past the QTextStream, so no text encoding is applied to them.
        io.out.flush();
        std::fwrite(content.constData(), 1, size_t(content.size()), stdout);
        std::fflush(stdout);
        return 0;
    }
    io.err << "usage: orva3-tool skin list PACKAGE | skin cat PACKAGE ENTRY\n";
    return 2;
}

const ToolCommand kSkin("skin", "skin list PACKAGE | skin cat PACKAGE ENTRY", skinCommand);

} // namespace
} // namespace orva3::tool
