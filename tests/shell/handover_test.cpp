#include "platform/instanceserver.h"
#include "platform/registrystore.h"
#include "shell/startup/handover.h"

#include "testenv.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace orva3;
using namespace orva3::shell;

namespace {
platform::RegistryStore freshStore()
{
    return platform::RegistryStore(test::makeTempDir(QStringLiteral("reg")) +
                                   QStringLiteral("/registry.ini"));
}
} // namespace

TEST(HandOver, LinesRunInTheOrderTheyWereQueued)
{
    const auto store = freshStore();
    EXPECT_EQ(PassCommandLine(QStringLiteral("F /a b.mp3"), store, QStringLiteral("nobody listens")), 0);
    EXPECT_EQ(PassCommandLine(QString(), store, QStringLiteral("nobody listens")), 1);
    EXPECT_EQ(PassCommandLine(QStringLiteral("U /x"), store, QStringLiteral("nobody listens")), 2);
    store.remove(kHandOverKey, QStringLiteral("1"));
    // Lower-case key spelling names the same key.
    EXPECT_EQ(store.read(QStringLiteral("software\\o.r.v.a. 3"), QStringLiteral("0")),
              QStringLiteral("F /a b.mp3"));
    // A gap is not refilled: the next line goes after the highest one queued.
    EXPECT_EQ(PassCommandLine(QStringLiteral("F /after"), store, QStringLiteral("nobody listens")), 3);

    // Lines queued while the drain runs a line (a later start meanwhile) come after the lines
    // already waiting, whatever numbers the drain has freed.
    QStringList seen;
    EXPECT_EQ(DrainCommandQueue(store,
                                [&](const QString &l) {
                                    seen << l;
                                    if (seen.size() == 1)
                                        PassCommandLine(QStringLiteral("F /meanwhile"), store,
                                                        QStringLiteral("nobody listens"));
                                }),
              4);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("F /a b.mp3"), QStringLiteral("U /x"),
                                 QStringLiteral("F /after"), QStringLiteral("F /meanwhile")}));
    EXPECT_TRUE(store.valueNames(kHandOverKey).isEmpty());

    // A drain nested in a running line (a dialog's event loop) never runs a line twice.
    PassCommandLine(QStringLiteral("F /1"), store, QStringLiteral("nobody listens"));
    PassCommandLine(QStringLiteral("F /2"), store, QStringLiteral("nobody listens"));
    seen.clear();
    std::function<void(const QString &)> run = [&](const QString &l) {
        seen << l;
        if (seen.size() == 1)
            DrainCommandQueue(store, run);
    };
    DrainCommandQueue(store, run);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("F /1"), QStringLiteral("F /2")}));
}

// A store edited by hand or by another program: names that are numbers but not as we write them,
// a name the store cannot give back, the largest number. Nothing holds the queue up, nothing
// overflows, and the order stays.
TEST(HandOver, OddNamesNeitherBlockNorOverflowTheQueue)
{
    const QString dir = test::makeTempDir(QStringLiteral("reg"));
    const QString path = dir + QStringLiteral("/registry.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[SoftWare\\O.R.V.A. 3]\r\n2147483647=\"F /last\"\r\n07=\"F /seven\"\r\n"
            "%35=\"F /unreadable\"\r\n3=\"F /three\"\r\n");
    f.close();
    const platform::RegistryStore store(path);
    EXPECT_EQ(PassCommandLine(QStringLiteral("F /new"), store, QStringLiteral("nobody listens")), 3);
    QStringList seen;
    EXPECT_EQ(DrainCommandQueue(store, [&](const QString &l) { seen << l; }), 4);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("F /three"), QStringLiteral("F /seven"),
                                 QStringLiteral("F /last"), QStringLiteral("F /new")}));
    // Queued after the leftover that cannot be read, and still delivered.
    EXPECT_EQ(PassCommandLine(QStringLiteral("F /next"), store, QStringLiteral("nobody listens")), 6);
    seen.clear();
    EXPECT_EQ(DrainCommandQueue(store, [&](const QString &l) { seen << l; }), 1);
    EXPECT_EQ(seen, QStringList{QStringLiteral("F /next")});
}

TEST(RegistryStore, ValuesSurviveAnyText)
{
    const auto store = freshStore();
    const QStringList values = {QStringLiteral("  padded  "),    QStringLiteral("a=b;c"),
                                QStringLiteral("line\nbreak\r"), QStringLiteral("back\\slash \"quoted\""),
                                QStringLiteral("Юникод"),        QString()};
    const QStringList names = {QStringLiteral("0"),    QStringLiteral("x=y"),  QStringLiteral("[s]"),
                               QStringLiteral(" sp "), QStringLiteral("100%"), QString()};
    for (qsizetype i = 0; i < values.size(); ++i)
        ASSERT_TRUE(store.write(QStringLiteral("Soft\\Key"), names[i], values[i]));
    for (qsizetype i = 0; i < values.size(); ++i)
        EXPECT_EQ(store.read(QStringLiteral("soft/key/"), names[i]), values[i]) << names[i].toStdString();
    EXPECT_EQ(store.valueNames(QStringLiteral("SOFT\\KEY")), names);
}

// Ten messenger processes started together: every line arrives whole under its own number.
TEST(HandOver, TenSimultaneousMessengersLoseNothing)
{
    const QString program = test::binaryDir() + QStringLiteral("/src/app/orva3");
    ASSERT_TRUE(QFile::exists(program));
    const QString home = test::makeTempDir(QStringLiteral("o3home"));
    test::writeFile(home + QStringLiteral("/orva3.ini"), "[SYSTEM]\r\nFIRST=0\r\nLOGO=0\r\n");
    // A listener that never drains keeps every start in the messenger role.
    platform::InstanceServer listener;
    ASSERT_TRUE(listener.listen(kApplicationTitle));

    QList<QProcess *> procs;
    for (int i = 0; i < 10; ++i) {
        auto *p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVA3_HOME"), home);
        p->setProcessEnvironment(env);
        p->start(program, {QStringLiteral("F"), QStringLiteral("/music/track %1 with spaces.mp3").arg(i)});
        procs << p;
    }
    for (QProcess *p : procs) {
        ASSERT_TRUE(p->waitForFinished(10000));
        EXPECT_EQ(p->exitCode(), 0);
        delete p;
    }
    const auto store = platform::RegistryStore::currentUser();
    QStringList lines;
    for (int n = 0; n < 10; ++n)
        lines << store.read(kHandOverKey, QString::number(n)).value_or(QStringLiteral("<missing>"));
    EXPECT_FALSE(store.exists(kHandOverKey, QStringLiteral("10")));
    lines.sort();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(lines[i], QStringLiteral("F /music/track %1 with spaces.mp3").arg(i));
    store.removeKey(kHandOverKey);
}
