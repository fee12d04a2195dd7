// o3sp: builds skin packages from folders at build time, and lists or extracts them.
//   o3sp pack --compressed|--stored OUT.o3sp DIR
//   o3sp list PKG
//   o3sp extract PKG DIR
#include "packwriter.h"

#include "skins/package/o3spackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>

#include <cstdio>

using namespace orva3;

namespace {

// Prints the command summary to stderr and returns 2, the exit code every command uses for bad
// arguments.
int usage()
{
    std::fputs("usage:\n"
               "  o3sp pack --compressed|--stored OUT.o3sp DIR\n"
               "  o3sp list PKG\n"
               "  o3sp extract PKG DIR\n",
               stderr);
    return 2;
}

// Reports a failure on stderr with the o3sp prefix and returns exit code 1.
int failWith(const QString &why)
{
    std::fprintf(stderr, "o3sp: %s\n", qPrintable(why));
    return 1;
}

// Opens path and hands it to TO3SPackage::OpenPackage, filling why with a readable reason on any
// failure.
bool openPackage(const QString &path, skins::TO3SPackage &package, QString *why)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    // When at least 4 bytes can be peeked, anything other than the two package magics is rejected
    // here; a shorter file goes on to OpenPackage, which decides. peek leaves the read position at
    // the start.
    char magic[4] = {};
    if (f.peek(magic, 4) == 4 && QByteArrayView(magic, 4) != "O3SP" && QByteArrayView(magic, 4) != "O3SN") {
        *why = QStringLiteral("%1 is not a skin package").arg(path);
        return false;
    }
    QString error;
    if (!package.OpenPackage(f, &error)) {
        *why = QStringLiteral("%1: %2").arg(path, error);
        return false;
    }
    return true;
}

// args are the flag, the output path and the source folder; the folder is read fully and encoded
// in memory before anything is written.
int pack(const QStringList &args)
{
    if (args.size() != 3 || (args[0] != u"--compressed" && args[0] != u"--stored"))
        return usage();
    QList<o3sp::PackEntry> entries;
    QString why;
    if (!o3sp::readFolder(args[2], entries, &why))
        return failWith(why);
    QByteArray bytes;
    if (!o3sp::writePackage(entries, args[0] == u"--compressed", bytes, &why))
        return failWith(why);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failure
    // leaves any earlier OUT.o3sp as it was.
    QSaveFile out(args[1]);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return failWith(QStringLiteral("cannot write %1").arg(args[1]));
    return 0;
}

int list(const QStringList &args)
{
    if (args.size() != 1)
        return usage();
    skins::TO3SPackage package;
    QString why;
    if (!openPackage(args[0], package, &why))
        return failWith(why);
    // Each line shows the name, the stored length from the header and the length of the content
    // actually read back, flagged when entryBytes reports damage.
    std::printf("%s %d entries\n", package.magic().constData(), package.EntryCount());
    for (int i = 0; i < package.EntryCount(); ++i) {
        const skins::TO3SPFileHeader h = package.EntryHeader(i);
        bool damaged = false;
        const QByteArray content = package.entryBytes(i, &damaged);
        std::printf("%-32s %10u %10lld%s\n", h.name().constData(), h.storedLength, qint64(content.size()),
                    damaged ? " damaged" : "");
    }
    return 0;
}

int extract(const QStringList &args)
{
    if (args.size() != 2)
        return usage();
    skins::TO3SPackage package;
    QString why;
    if (!openPackage(args[0], package, &why))
        return failWith(why);
    QDir dir(args[1]);
    if (!dir.mkpath(QStringLiteral(".")))
        return failWith(QStringLiteral("cannot create %1").arg(args[1]));
    // written keeps the first entry of each name; order records the written names one per line for
    // the .order file, so that pack on this folder rebuilds the entries in the same order.
    QSet<QByteArray> written;
    QByteArray order;
    for (int i = 0; i < package.EntryCount(); ++i) {
        const QByteArray name = package.EntryHeader(i).name();
        // Entry names come from the package: never let one leave the folder.
        if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.startsWith('.')) {
            std::fprintf(stderr, "o3sp: skipped entry %d with the unusable name '%s'\n", i, name.constData());
            continue;
        }
        if (written.contains(name))
            continue; // a later entry of the same name is never read
        bool damaged = false;
        const QByteArray content = package.entryBytes(i, &damaged);
        if (damaged)
            std::fprintf(stderr, "o3sp: entry '%s' is damaged; written empty\n", name.constData());
        // decodeName reads the raw name bytes as a local 8-bit file name.
        QSaveFile out(dir.filePath(QFile::decodeName(name)));
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !out.commit())
            return failWith(QStringLiteral("cannot write %1").arg(out.fileName()));
        written.insert(name);
        order.append(name).append('\n');
    }
    QSaveFile orderFile(dir.filePath(QStringLiteral(".order")));
    if (!orderFile.open(QIODevice::WriteOnly) || orderFile.write(order) != order.size() ||
        !orderFile.commit())
        return failWith(QStringLiteral("cannot write %1").arg(orderFile.fileName()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // mid(1) drops the program name; the first remaining argument selects the command and the rest
    // go to it.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    if (command == u"pack")
        return pack(args);
    if (command == u"list")
        return list(args);
    if (command == u"extract")
        return extract(args);
    return usage();
}
