/*
 * Checks that the base folder and every path under it follow ORVA3_HOME once paths::reset() is
 * called. It also checks that the write test turns the program read-only both when the folder
 * loses its write permission and, for any user, when the home path is a plain file.
 */
#include "base/apppaths.h"

#include "testenv.h"

#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace orva3;

TEST(AppPaths, BaseFolderFromTheEnvironmentAndTheWriteTest)
{
    const QString home = test::makeTempDir(QStringLiteral("home"));
    qputenv("ORVA3_HOME", QFile::encodeName(home));
    // Called after each change of ORVA3_HOME and before the paths are read again.
    paths::reset();
    EXPECT_EQ(paths::baseFolder(), home);
    EXPECT_EQ(paths::settingsPath(), home + QStringLiteral("/orva3.ini"));
    EXPECT_EQ(paths::configFolder(), home + QStringLiteral("/Config"));
    EXPECT_TRUE(paths::runWriteTest());
    EXPECT_FALSE(paths::isReadOnly());
    // A passing write test leaves no ".tmp" file next to the program path.
    EXPECT_FALSE(QFile::exists(paths::programPath() + QStringLiteral(".tmp")));

    // Root can write into a folder without write permission, so this check runs only for other
    // users. The full owner permissions are put back afterwards.
    if (geteuid() != 0) {
        QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_FALSE(paths::runWriteTest());
        EXPECT_TRUE(paths::isReadOnly());
        QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // A program path that cannot be created (its folder is a file) fails even for root.
    qputenv("ORVA3_HOME", QFile::encodeName(test::writeFile(home + QStringLiteral("/plainfile"), "x")));
    paths::reset();
    EXPECT_FALSE(paths::runWriteTest());
    EXPECT_TRUE(paths::isReadOnly());
    // The read-only state is cleared and the paths reset, so nothing that runs later starts out
    // read-only.
    paths::setReadOnly(false);
    paths::reset();
}
