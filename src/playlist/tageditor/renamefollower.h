#pragma once
// Finds where files went after a plugin renamed them. A tag plugin's template run renames files
// without telling the host their new names; the host notes each file's identity (device and
// inode) before the run and afterwards looks for it in the file's folder under its new name.

#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <vector>

namespace orva3::tageditor {

class RenameFollower {
public:
    // Notes the identity of every file (a file that cannot be read keeps none).
    explicit RenameFollower(const QStringList &files);

    // The files' paths now: a renamed file's new path when it is still in its folder, the old
    // path otherwise (unchanged files, files that are gone or moved elsewhere).
    QStringList currentPaths() const;

private:
    struct Identity {
        QString path;
        dev_t device = 0;
        ino_t inode = 0;
        bool known = false;
    };
    std::vector<Identity> m_files;
};

} // namespace orva3::tageditor
