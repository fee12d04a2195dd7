/*
 * The tag editor window: a list of files, a form that shows and saves the tags of the current
 * file, a box of extra details, and a combo of every plugin's templates, run over the whole list.
 * All tag work goes through an InfoPluginList, taken from the registry unless setPlugins replaces
 * it, whose first accepting plugin reads, writes or removes. Every button and the list's row
 * change run named commands, so skins bind to the same names. Refresh rebuilds the form from the
 * current file after each change, and after a template run a RenameFollower points the list at the
 * files' new names.
 */
#include "playlist/tageditor/window/tageditor.h"

#include "base/dialogs.h"
#include "base/language.h"
#include "base/settings.h"
#include "player/tags/id3v1genres.h"
#include "playlist/medialib/fileinfotexts.h"
#include "playlist/tageditor/renamefollower.h"
#include "ui/windowplace.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orva3::forms {
namespace {

constexpr int kNoGenre = ORVA3_INFO_NO_GENRE;

// Gives the widget its object name and returns it, so creation and naming fit in one expression.
template <class W> W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

TTAgEditor::TTAgEditor(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TAgEditor"));
    setWindowTitle(QStringLiteral("O.R.V.A. Tag Editor"));
    build();
    // Plugins are loaded before fillTemplates, which lists their templates.
    m_plugins = tageditor::InfoPluginList::fromRegistry();
    fillTemplates();
    // The designed place and size, then the saved ones.
    resize(560, 430);
    const Settings &settings = Settings::instance();
    // Each saved value falls back to the current one, so a missing key keeps the designed size and
    // place.
    resize(settings.value(keys::tagEditorWidth, width()), settings.value(keys::tagEditorHeight, height()));
    ui::placeWindow(
        this, QPoint(settings.value(keys::tagEditorLeft, x()), settings.value(keys::tagEditorTop, y())));
    // Translation is posted rather than done here, so it runs from the event loop once the window
    // is built; event() handles it.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(QEvent::User + kMsgTranslate)));
    Refresh();
}

TTAgEditor::~TTAgEditor()
{
    storeState();
}

void TTAgEditor::build()
{
    auto *root = new QHBoxLayout(this);

    // The file list, its buttons and the templates.
    auto *left = new QVBoxLayout;
    left->addWidget(named(new QLabel(QStringLiteral("Файлы:")), "Label1"));
    ListBox1 = named(new QListWidget, "listbox1");
    // Extended selection lets Remove take several files at once, while the current row alone
    // decides which file the form shows.
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    left->addWidget(ListBox1, 1);
    auto *buttons = new QHBoxLayout;
    Add = named(new QPushButton(QStringLiteral("Добавить")), "Add");
    Remove = named(new QPushButton(QStringLiteral("Удалить")), "Remove");
    buttons->addWidget(Add);
    buttons->addWidget(Remove);
    left->addLayout(buttons);
    left->addWidget(named(new QLabel(QStringLiteral("Шаблоны:")), "Label2"));
    auto *templates = new QHBoxLayout;
    ComboBox1 = named(new QComboBox, "ComboBox1");
    SpeedButton1 = named(new QToolButton, "SpeedButton1");
    SpeedButton1->setText(QStringLiteral("Выполнить"));
    SpeedButton1->setToolTip(QStringLiteral("Выполнить по шаблону"));
    templates->addWidget(ComboBox1, 1);
    templates->addWidget(SpeedButton1);
    left->addLayout(templates);
    ProgressBar1 = named(new QProgressBar, "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    left->addWidget(ProgressBar1);
    root->addLayout(left, 1);

    // The tag panel and the extra information.
    auto *right = new QVBoxLayout;
    Panel2 = named(new QWidget, "Panel2");
    auto *form = new QFormLayout(Panel2);
    form->setContentsMargins(0, 0, 0, 0);
    Edit1 = named(new QLineEdit, "Edit1");
    Edit2 = named(new QLineEdit, "Edit2");
    Edit3 = named(new QLineEdit, "Edit3");
    Edit4 = named(new QLineEdit, "Edit4");
    ComboBox2 = named(new QComboBox, "ComboBox2");
    // Editable so a genre outside the list can be typed; NoInsert keeps typed texts out of the
    // list, so an item's index stays its genre number.
    ComboBox2->setEditable(true);
    ComboBox2->setInsertPolicy(QComboBox::NoInsert);
    // Item i is genre number i, the mapping Refresh and Button4Click rely on.
    for (int i = 0; i < int(tags::kID3v1GenreCount); ++i)
        ComboBox2->addItem(QString::fromStdString(tags::ID3v1GenreName(i)));
    Edit5 = named(new QPlainTextEdit, "Edit5");
    Edit5->setTabChangesFocus(true);
    form->addRow(named(new QLabel(QStringLiteral("Заголовок:")), "Label3"), Edit1);
    form->addRow(named(new QLabel(QStringLiteral("Альбом:")), "Label4"), Edit2);
    form->addRow(named(new QLabel(QStringLiteral("Автор:")), "Label5"), Edit3);
    form->addRow(named(new QLabel(QStringLiteral("Дата:")), "Label6"), Edit4);
    form->addRow(named(new QLabel(QStringLiteral("Жанр:")), "Label7"), ComboBox2);
    form->addRow(named(new QLabel(QStringLiteral("Коментарий:")), "Label8"), Edit5);
    auto *tagButtons = new QHBoxLayout;
    Button4 = named(new QPushButton(QStringLiteral("Сохранить")), "Button4");
    Button3 = named(new QPushButton(QStringLiteral("Удалить тэг")), "Button3");
    tagButtons->addWidget(Button4);
    tagButtons->addWidget(Button3);
    form->addRow(tagButtons);
    right->addWidget(Panel2);

    GroupBox1 = named(new QGroupBox(QStringLiteral(" Доп. информация ")), "GroupBox1");
    auto *grid = new QGridLayout(GroupBox1);
    const char *captions[][2] = {
        {"Label9", "Битрейт:"},         {"Label10", "Частота:"},         {"Label11", "Длина:"},
        {"Label12", "Размер выборки:"}, {"Label13", "Размер на диске:"}, {"Label14", "Сжатие:"},
        {"Label15", "Кодер:"}};
    QLabel **values[] = {&BitRateValue, &SampleRateValue,  &LengthValue, &DecodedValue,
                         &DiskValue,    &CompressionValue, &EncoderValue};
    const char *valueNames[] = {"BitRateValue", "SampleRateValue",  "LengthValue", "DecodedValue",
                                "DiskValue",    "CompressionValue", "EncoderValue"};
    // Each row pairs a caption with a selectable value label, stored through the pointer table
    // into the member it names.
    for (int i = 0; i < 7; ++i) {
        grid->addWidget(named(new QLabel(QString::fromUtf8(captions[i][1])), captions[i][0]), i, 0);
        *values[i] = named(new QLabel, valueNames[i]);
        (*values[i])->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(*values[i], i, 1);
    }
    right->addWidget(GroupBox1);
    right->addStretch(1);
    root->addLayout(right, 1);

    // Kept hidden: it only carries the text reportFailure shows before the file name.
    WriteError = named(new QLabel(QStringLiteral("Не удалось записать тэги в файл:"), this), "WriteError");
    WriteError->hide();

    const std::pair<const char *, void (TTAgEditor::*)()> handlers[] = {
        {"AddClick", &TTAgEditor::AddClick},           {"RemoveClick", &TTAgEditor::RemoveClick},
        {"ListBox1Click", &TTAgEditor::ListBox1Click}, {"Button4Click", &TTAgEditor::Button4Click},
        {"Button3Click", &TTAgEditor::Button3Click},   {"SpeedButton1Click", &TTAgEditor::SpeedButton1Click}};
    // The init-capture copies the member pointer into each command's lambda.
    for (const auto &[name, handler] : handlers)
        m_commands.add(QString::fromLatin1(name), [this, handler = handler] { (this->*handler)(); });
    // Skins written for the program spell this one so.
    m_commands.alias(QStringLiteral("AddClikc"), QStringLiteral("AddClick"));
    skins::bindButtons(this, m_commands, buttonCommands());
    // Changing the current row runs the command by name, the same path a skin button takes.
    connect(ListBox1, &QListWidget::currentRowChanged, this,
            [this] { m_commands.run(QStringLiteral("ListBox1Click")); });
    offerCommandTable(this, m_commands);
}

std::span<const skins::ButtonCommand> TTAgEditor::buttonCommands()
{
    // Object name of a button and the command it runs when bound by skins::bindButtons.
    static const skins::ButtonCommand rows[] = {
        {"Add", "AddClick"},
        {"Remove", "RemoveClick"},
        {"Button4", "Button4Click"},
        {"Button3", "Button3Click"},
        {"SpeedButton1", "SpeedButton1Click"},
    };
    return rows;
}

void TTAgEditor::setPlugins(tageditor::InfoPluginList plugins)
{
    // Replacing the plugins rebuilds the template list and the form, since both come from the
    // plugins.
    m_plugins = std::move(plugins);
    fillTemplates();
    Refresh();
}

void TTAgEditor::fillTemplates()
{
    ComboBox1->clear();
    const auto &list = m_plugins.plugins();
    for (int p = 0; p < int(list.size()); ++p) {
        const QStringList names = list[size_t(p)].templateNames();
        // Each item carries {template number, plugin index}, which SpeedButton1Click reads back.
        for (int k = 0; k < names.size(); ++k)
            ComboBox1->addItem(names[k], QList<QVariant>{k, p});
    }
}

bool TTAgEditor::event(QEvent *event)
{
    if (int(event->type()) == QEvent::User + kMsgTranslate) {
        translateForm(this);
        return true;
    }
    return QWidget::event(event);
}

void TTAgEditor::storeState() const
{
    Settings &settings = Settings::instance();
    const QPoint place = ui::framePlace(this);
    settings.set(keys::tagEditorLeft, place.x());
    settings.set(keys::tagEditorTop, place.y());
}

void TTAgEditor::OpenWith(const QStringList &files)
{
    // New files are appended after those already listed; empty paths are skipped.
    const int first = ListBox1->count();
    for (const QString &f : files)
        if (!f.isEmpty())
            ListBox1->addItem(f);
    if (ListBox1->count() > first) {
        // Selecting the first added file makes it current and the only selected one; setCurrentRow
        // emits the row change that already refreshes.
        ListBox1->setCurrentRow(first); // refreshes
        ListBox1->clearSelection();
        ListBox1->item(first)->setSelected(true);
    }
    Refresh();
}

QStringList TTAgEditor::Files() const
{
    QStringList out;
    for (int i = 0; i < ListBox1->count(); ++i)
        out << ListBox1->item(i)->text();
    return out;
}

QString TTAgEditor::currentFile() const
{
    const QListWidgetItem *item = ListBox1->currentItem();
    return item ? item->text() : QString();
}

void TTAgEditor::AddClick()
{
    const QStringList files = dialogs().chooseOpenFiles(
        QString(), QString(), {FileFilter{Msg(34) + QStringLiteral(" (*.*)"), QStringLiteral("*")}}, true);
    // An empty choice leaves the list as it was.
    if (files.isEmpty())
        return;
    for (const QString &f : files)
        ListBox1->addItem(f);
    // The first file becomes current only when none was.
    if (!ListBox1->currentItem())
        ListBox1->setCurrentRow(0);
    Refresh();
}

void TTAgEditor::RemoveClick()
{
    // Out of the list only; the files stay on the disk.
    const QList<QListWidgetItem *> selected = ListBox1->selectedItems();
    for (QListWidgetItem *item : selected)
        delete ListBox1->takeItem(ListBox1->row(item));
    Refresh();
}

void TTAgEditor::ListBox1Click()
{
    Refresh();
}

void TTAgEditor::Refresh()
{
    // Everything is cleared first so nothing of the previous file remains when the new one cannot
    // be read.
    for (QLineEdit *e : {Edit1, Edit2, Edit3, Edit4})
        e->clear();
    Edit5->clear();
    ComboBox2->setCurrentIndex(-1);
    ComboBox2->setEditText(QString());
    for (QLabel *l : {BitRateValue, SampleRateValue, LengthValue, DecodedValue, DiskValue, CompressionValue,
                      EncoderValue})
        l->clear();
    const QString file = currentFile();
    // With no current file the form is hidden and both tag buttons are off.
    if (file.isEmpty()) {
        Panel2->setVisible(false);
        Button3->setEnabled(false);
        Button4->setEnabled(false);
        return;
    }
    // The buttons follow whether any plugin will remove or write this file, independent of whether
    // it could be read.
    Button3->setEnabled(m_plugins.firstRemover(file) != nullptr);
    Button4->setEnabled(m_plugins.firstWriter(file) != nullptr);
    tageditor::TagValues v;
    const bool read = m_plugins.read(file, v);
    // The form is shown only when some plugin read the file.
    Panel2->setVisible(read);
    if (read) {
        Edit1->setText(v.Title);
        Edit2->setText(v.Album);
        Edit3->setText(v.Artist);
        Edit4->setText(v.Year);
        Edit5->setPlainText(v.Comment);
        // A number names the genre only inside the list; 0 (and any number outside it) means
        // that the text applies.
        if (v.GenreNumber != 0 && v.GenreNumber < ComboBox2->count()) {
            ComboBox2->setCurrentIndex(v.GenreNumber);
        } else {
            // A matching text (case-insensitive) selects its item; otherwise nothing is selected
            // and the text is shown as typed, e.g. number 0 with a genre text not in the list.
            const int i = v.GenreText.isEmpty() ? -1 : ComboBox2->findText(v.GenreText, Qt::MatchFixedString);
            ComboBox2->setCurrentIndex(i);
            if (i < 0)
                ComboBox2->setEditText(v.GenreText);
        }
    }
    tageditor::FullValues full;
    if (m_plugins.fullInfo(file, full)) {
        BitRateValue->setText(QString::number(full.BitRate));
        SampleRateValue->setText(QString::number(full.SampleRate));
        // Negative durations and sizes from a plugin are shown as zero.
        LengthValue->setText(medialib::ClockTextMs(quint64(std::max(0, full.Duration))));
        DecodedValue->setText(medialib::FormatFileSize64(quint64(std::max<qint64>(0, full.DecodedSize))));
        DiskValue->setText(medialib::FormatFileSize64(quint64(std::max<qint64>(0, full.DiskSize))));
        // With a decoded size the ratio is worked out from the two sizes; otherwise the plugin's
        // own compression figure is shown with a percent sign.
        CompressionValue->setText(full.DecodedSize > 0
                                      ? medialib::CompressionText(quint64(full.DecodedSize),
                                                                  quint64(std::max<qint64>(0, full.DiskSize)))
                                      : QString::number(full.Compression) + QLatin1Char('%'));
        EncoderValue->setText(full.Encoder);
    }
}

void TTAgEditor::reportFailure(const QString &file)
{
    // The message is the hidden WriteError label's text, a line break and the file.
    dialogs().message(WriteError->text() + QStringLiteral("\r\n") + file, windowTitle(), DialogButton::Ok,
                      DialogIcon::Error);
}

void TTAgEditor::Button4Click()
{
    const QString file = currentFile();
    if (file.isEmpty())
        return;
    tageditor::TagValues v;
    v.Title = Edit1->text();
    v.Album = Edit2->text();
    v.Artist = Edit3->text();
    v.Year = Edit4->text();
    v.Comment = Edit5->toPlainText();
    // The genre goes out both as text and, when the text names a list item, as that item's number,
    // e.g. typed "rock" matches the item "Rock" case-insensitively.
    v.GenreText = ComboBox2->currentText();
    // The item the text names (typed text that is in the list counts as chosen), else none.
    const int index = ComboBox2->findText(v.GenreText, Qt::MatchFixedString);
    // kNoGenre marks a genre that only the text carries.
    v.GenreNumber = index >= 0 ? index : kNoGenre;
    // When no plugin writes the file nothing is saved and no message appears.
    if (const tageditor::InfoPlugin *p = m_plugins.firstWriter(file)) {
        if (!p->write(file, v))
            reportFailure(file);
    }
    // Refreshed after the write so the form shows what the file now holds.
    Refresh();
}

void TTAgEditor::Button3Click()
{
    const QString file = currentFile();
    if (file.isEmpty())
        return;
    // Without a remover nothing happens; a failed removal is reported with the same message as a
    // failed write.
    if (const tageditor::InfoPlugin *p = m_plugins.firstRemover(file)) {
        if (!p->remove(file))
            reportFailure(file);
    }
    Refresh();
}

void TTAgEditor::SpeedButton1Click()
{
    const QList<QVariant> where = ComboBox1->currentData().toList();
    // Only an item holding the {template, plugin} pair can run; an empty combo yields no such
    // pair.
    if (where.size() != 2)
        return;
    // The window is disabled for the run so no click reaches it while processEvents lets the
    // progress repaint.
    setEnabled(false);
    const QStringList files = Files();
    // Identities are noted before the run, since afterwards the renamed files can only be found by
    // inode.
    const tageditor::RenameFollower follower(files);
    // where[1] is the plugin index and where[0] the template number, the order fillTemplates
    // stored them in.
    m_plugins.runTemplate(where[1].toInt(), where[0].toInt(), files, [this](int percent) {
        ProgressBar1->setValue(std::clamp(percent, 0, 100));
        // Excluding user input keeps the window repainting during the run without letting clicks
        // or keys start another action.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // The list and the shown tags follow the new names, so the next Save writes the file that
    // is there.
    const QStringList now = follower.currentPaths();
    // Entries are matched by position with the snapshot taken before the run.
    for (int i = 0; i < now.size() && i < ListBox1->count(); ++i)
        ListBox1->item(i)->setText(now[i]);
    Refresh();
    // The bar keeps its last value for a second before it is reset and the window is enabled
    // again.
    QTimer::singleShot(1000, this, [this] {
        ProgressBar1->setValue(0);
        setEnabled(true);
    });
}

} // namespace orva3::forms
