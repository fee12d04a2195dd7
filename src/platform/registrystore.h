#pragma once
// A per-user key/value store standing where Windows keeps its registry: one INI-style file,
// keys as paths compared without regard to letter case ("SoftWare\O.R.V.A. 3\" and
// "software\o.r.v.a. 3" are one key), values as text. Every change takes an exclusive advisory
// lock on a lock file beside the store, re-reads the store, applies the change and replaces the
// file atomically, so several processes can write at once without losing each other's values.
//
// The user store lives at $XDG_CONFIG_HOME/orva3/registry.ini; the machine store at
// /etc/xdg/orva3/registry.ini, where writing fails without root, silently.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace orva3::platform {

class RegistryKey;

class RegistryStore {
public:
    explicit RegistryStore(QString path);
    static RegistryStore currentUser();
    static RegistryStore localMachine();

    const QString &path() const { return m_path; }

    std::optional<QString> read(const QString &key, const QString &name) const;
    bool exists(const QString &key, const QString &name) const { return read(key, name).has_value(); }
    QStringList valueNames(const QString &key) const;
    bool keyExists(const QString &key) const;

    bool write(const QString &key, const QString &name, const QString &value) const;
    bool remove(const QString &key, const QString &name) const;
    bool removeKey(const QString &key) const;

    // Runs fn with the store locked against other writers and readers that lock; fn works on a
    // snapshot and its changes are written back atomically when it returns true.
    bool transaction(const std::function<bool(RegistryKey &)> &fn, const QString &key) const;

private:
    QString m_path;
};

// One key of a locked store, handed to RegistryStore::transaction.
class RegistryKey {
public:
    virtual ~RegistryKey() = default;
    virtual std::optional<QString> read(const QString &name) const = 0;
    virtual void write(const QString &name, const QString &value) = 0;
    virtual bool remove(const QString &name) = 0;
    virtual QStringList valueNames() const = 0;
};

// Canonical form of a key path: backslashes, no leading or trailing separator, no empty parts.
QString normalizeKeyPath(const QString &key);

} // namespace orva3::platform
