#pragma once
// The text rules of skin scripts. There is no white space handling anywhere: a blank or a line
// break before a command name becomes part of the name.

#include <QString>
#include <QStringList>

namespace orva3::skins::script {

// The position of the first delimiter found with the parenthesis depth at or below zero and
// outside double quotes, or -1 when there is none. The quote flag flips at every double quote
// and the depth moves at every parenthesis, quoted or not, and is updated before the test, so
// a search for ")" stops at the parenthesis that closes the current level.
qsizetype findDelimiter(QStringView text, char16_t delimiter);

struct ScriptCall {
    QString name;     // as written; compared upper-cased
    QStringList args; // raw argument texts, not yet evaluated or reduced
};

// Splits "NAME(arg,arg,...)" into its parts. An argument that is itself a call keeps its text;
// a final argument whose text (with its ")") is two characters or fewer is dropped.
ScriptCall parseCall(QStringView statement);

// The text between an argument's first and second double quote; empty without two quotes.
QString reduceArgument(QStringView argument);

// Upper case of ASCII letters only.
QString asciiUpper(QStringView text);

} // namespace orva3::skins::script
