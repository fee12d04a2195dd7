#pragma once
// Where the program keeps its files. Everything lives under one base folder:
//  - $ORVA3_HOME when set;
//  - otherwise the executable's folder when it is writable (a portable or development install;
//    not the bin/ folder of an installed tree, which has ../share/orva3 beside it);
//  - otherwise $XDG_DATA_HOME/orva3 (~/.local/share/orva3), created on first use.
// The "program path" (base folder + "/orva3") is what derived names hang off: orva3.ini,
// orva3_shell.ini, orva3.tmp. Read-only resources an installation ships are looked up in the
// base folder first and then in the install prefix's share/orva3.

#include <QString>

namespace orva3::paths {

QString baseFolder();
QString programPath();                         // base folder + "/orva3"
QString settingsPath();                        // program path + ".ini"
QString configFolder();                        // base folder + "/Config"
QString pluginsFolder();                       // base folder + "/Plugins"
QString systemFolder();                        // base folder + "/System"
QString executablePath();                      // this process's executable
QString executableFolder();                    // its folder; "" when it cannot be read
QString findResource(const QString &relative); // "" when neither place has it
// The copy an installation (or, run in place, the source tree) ships, never the base folder's.
QString findShippedResource(const QString &relative);

// Forgets the cached base folder (tests change ORVA3_HOME between cases).
void reset();

// The write test: create program path + ".tmp", write the 32-bit value -1, close, delete.
// Any failure sets the read-only flag, which stops every writer of window and player state.
bool runWriteTest();
bool isReadOnly();
void setReadOnly(bool readOnly);

} // namespace orva3::paths
