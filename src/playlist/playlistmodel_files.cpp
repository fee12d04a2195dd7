// Playlist files of the playlist set: opening, saving, the automatic save and restore, and the
// HTML report.
#include "base/savefile.h"
#include "playlist/playlistmodel.h"

#include "base/apppaths.h"
#include "base/inifile.h"
#include "base/language.h"
#include "base/options.h"
#include "base/settings.h"
#include "playlist/names.h"
#include "playlist/playlistio.h"

#include <QDir>
#include <QFileInfo>

namespace orva3 {

namespace {
const char *const kAutoSaveExts[] = {".pla", ".~s~", ".pls", ".m3u"};

QString autoSaveExt()
{
    const int i = options().plsFormat;
    return QLatin1String(kAutoSaveExts[i >= 0 && i < 4 ? i : 0]);
}

// The file a playlist is saved to under Config. Names made by the program are sanitised, but a
// name must never lead out of the folder, whatever it holds.
QString configFileFor(const QString &name, const QString &ext)
{
    QString file = ChangeFileExt(name, ext);
    if (file.contains(u'/') || file.startsWith(QLatin1String("..")) || StripFileExt(file).isEmpty())
        file = ChangeFileExt(SanitizeName(name).replace(QLatin1String(".."), QLatin1String("_")), ext);
    return paths::configFolder() + u'/' + file;
}

QString htmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}
} // namespace

void TPlaylistModel::OpenPlaylistFile(const QString &path, bool select)
{
    auto p = std::make_shared<TPlaylist>();
    p->name = FileNamePart(path);
    p->rows = registry().ReadPlaylistFile(path);
    // A CUE sheet that gave no tracks has said why; it leaves no empty playlist behind.
    if (p->rows.isEmpty() && path.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive))
        return;
    m_lists.push_back(std::move(p));
    Q_EMIT listsChanged();
    if (select) {
        SelectPlaylist(playlistCount() - 1);
        StoreBack();
        if (options().autoScan)
            postScan();
    }
}

bool TPlaylistModel::SavePlaylistFile(const QString &path, int playlistIndex)
{
    if (playlistIndex < 0 || playlistIndex >= playlistCount())
        return false;
    return registry().WritePlaylistFile(path, m_lists[size_t(playlistIndex)]->rows, options().savePathPls);
}

void TPlaylistModel::SaveAllPlaylists()
{
    if (paths::isReadOnly())
        return;
    const QString ext = autoSaveExt();
    QString savedName;
    QString track;
    if (m_currentList >= 0 && m_currentList < playlistCount()) {
        savedName = m_lists[size_t(m_currentList)]->name;
        const TPlaylistRows &list = rows();
        if (m_currentEntry >= 0 && m_currentEntry < list.size())
            track = list[m_currentEntry].entry->Info.FileName;
    }
    QDir().mkpath(paths::configFolder());
    Settings &settings = Settings::instance();
    IniDocument doc = settings.load();
    int count = 0;
    for (const PlaylistPtr &p : m_lists) {
        if (options().defaultNotSave && StripFileExt(p->name).toUpper() == QLatin1String("DEFAULT"))
            continue;
        if (p->name.toUpper() == savedName.toUpper())
            savedName = ChangeFileExt(savedName, ext);
        const QString path = configFileFor(p->name, ext);
        ++count;
        doc.setValue(QStringLiteral("PLAYLISTS"), QStringLiteral("File%1").arg(count), path);
        // A playlist that cannot be written is skipped; the rest of the save goes on.
        registry().WritePlaylistFile(path, p->rows, options().savePathPls);
    }
    doc.setValue(QStringLiteral("PLAYLISTS"), QStringLiteral("LI_STR"), savedName);
    doc.setValue(QStringLiteral("PLAYLISTS"), QStringLiteral("TI_STR"), track);
    doc.setValue(QStringLiteral("PLAYLISTS"), QStringLiteral("Count"), QString::number(count));
    settings.save(doc);
}

void TPlaylistModel::LoadAllPlaylists()
{
    const IniDocument doc = Settings::instance().load();
    const int count = ini::parseInteger(doc.value(u"PLAYLISTS", u"Count").value_or(QString())).value_or(0);
    // Each File key stands for one playlist; the walk stops at the keys the section holds, so a
    // damaged Count cannot make it spin.
    const int keys = int(doc.keys(u"PLAYLISTS").size());
    for (int n = 1; n <= count && n <= keys; ++n) {
        const QString file = doc.value(u"PLAYLISTS", QStringLiteral("File%1").arg(n)).value_or(QString());
        if (!file.isEmpty() && QFileInfo(file).isFile())
            OpenPlaylistFile(file, false);
    }
}

QStringList TPlaylistModel::HtmlReportLines() const
{
    QStringList lines;
    lines
        << QStringLiteral("<!doctype html public \"-//w3c//dtd html 4.0 "
                          "transitional//en\"><html><head>"
                          "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
                          "<title>O.R.V.A. 3 "
                          "Playlist</title></head>") +
               QStringLiteral(
                   "<style TYPE=\"text/css\"><!--BODY { background: #EEEEEE; }.para1 { margin-top: -42px; "
                   "margin-left: -30px; margin-right: 10px; font-family: \"font2, Arial\"; font-size: 30px; "
                   "line-height: 35px; text-align: center; color: #000000; }.para2 { margin-top: -62px; "
                   "margin-left: 15px; margin-right: 50px; font-family: \"font1, Arial Black\"; font-size: "
                   "50px; "
                   "line-height: 40px; text-align: center; color: #004080;}.para3 { margin-top: 15px; "
                   "margin-left: 0px; margin-right: 50px; font-family: \"font1, Arial Black\"; font-size: "
                   "70px; "
                   "line-height: 40px; text-align: center; color: #FF0000; }--></style>") +
               QStringLiteral(
                   "<body bgcolor=\"EEEEEE\" text=\"FF9900\" link=\"0000ff\" scrolling=\"auto\">") +
               QStringLiteral("<Table align = center width = 85% border = 1 bordercolor = "
                              "\"0099FF\"><tr><td><Font Size = 7 "
                              "Color = \"000000\"><div align=\"center\"><div CLASS=\"para3\" "
                              "align=\"center\"><p>3</p></div><div CLASS=\"para2\" "
                              "align=\"center\"><p>O.R.V.A.</p></div><div CLASS=\"para1\" "
                              "align=\"center\"><p>playlist</p></div></div></font></td></tr></table><BR>");
    lines << QStringLiteral("<Table align = center width = 85% border = 1 bordercolor = \"0099FF\"><tr><td>");
    // Titles come from tags and file names of outside files: they are escaped so that a tag
    // holding markup cannot run script in the browser that opens the report.
    lines << QStringLiteral("<Font Color=\"000000\">") +
                 htmlEscaped(Msg(24, QStringLiteral("Полная длинa:"))) +
                 QStringLiteral(" </Font><Font Color=\"0099FF\">") + htmlEscaped(m_plsInfo) +
                 QStringLiteral("</Font><BR>");
    lines << QStringLiteral("<Font Color=\"000000\">") +
                 htmlEscaped(Msg(25, QStringLiteral("Кол-во файлов:"))) +
                 QStringLiteral(" </Font><Font Color=\"0099FF\">") + QString::number(rowCount()) +
                 QStringLiteral("</Font><BR>");
    lines << QStringLiteral("</td></tr></table><BR><Table align = center width = 85% border = 1 bordercolor "
                            "= \"0099FF\"><tr><td>");
    int n = 0;
    for (const TPlaylistRow &row : rows())
        lines << QStringLiteral("<Font Color=\"000000\"><B>") + QString::number(++n) +
                     QStringLiteral(".</B>") + htmlEscaped(row.text) + QStringLiteral("</font><BR>");
    lines << QStringLiteral("</td></tr></table></body></html>");
    return lines;
}

bool TPlaylistModel::WriteHtmlReport(const QString &path)
{
    // Texts and totals as they are now; the scan started here does not reach this page.
    const QStringList lines = HtmlReportLines();
    StartScan();
    if (!saveFileWhole(path, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8()))
        return false;
    Q_EMIT htmlReportWritten(path);
    return true;
}

} // namespace orva3
