/*
 * Splits skin-script statements into a command name and raw argument texts, and supplies the text
 * helpers the interpreter applies afterwards: quote extraction and ASCII upper-casing. Only double
 * quotes and parentheses give structure, and a double quote always toggles, so there are no
 * escapes.
 */
#include "skins/script/scriptsyntax.h"

namespace orva3::skins::script {

qsizetype findDelimiter(QStringView text, char16_t delimiter)
{
    bool quoted = false;
    qsizetype depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'"')
            quoted = !quoted;
        else if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        if (c == delimiter && depth <= 0 && !quoted)
            return i;
    }
    return -1;
}

ScriptCall parseCall(QStringView statement)
{
    ScriptCall call;
    QStringView rest = statement;
    const qsizetype open = statement.indexOf(u'(');
    if (open >= 0) {
        // Without "(", name stays empty and the whole statement is split as arguments.
        call.name = statement.left(open).toString();
        rest = statement.mid(open + 1);
    }
    bool lastPieceFound = true;
    // Stops at a comma at position 0 (an empty argument) or when every remaining comma is quoted
    // or nested; the rest then becomes the last piece.
    while (lastPieceFound && rest.contains(u',')) {
        const qsizetype at = findDelimiter(rest, u',');
        lastPieceFound = at > 0;
        if (lastPieceFound) {
            call.args.append(rest.left(at).toString());
            rest = rest.mid(at + 1);
        }
    }
    if (rest.size() > 2) {
        // For rest `"D")` the ")" takes depth to -1 at index 3, giving `"D"`. For a nested last
        // argument `PLUS("1","2"))` the search stops at the inner ")" as depth returns to 0, so
        // the piece is `PLUS("1","2"`, and its own parse takes `"2"` as a piece with no ")".
        const qsizetype at = findDelimiter(rest, u')');
        QStringView last;
        if (at >= 0)
            last = rest.left(at);
        else if (!rest.contains(u')'))
            last = rest;
        if (!last.isEmpty())
            call.args.append(last.toString());
    }
    return call;
}

QString reduceArgument(QStringView argument)
{
    const qsizetype first = argument.indexOf(u'"');
    if (first < 0)
        return {};
    const qsizetype second = argument.indexOf(u'"', first + 1);
    if (second < 0)
        return {};
    return argument.mid(first + 1, second - first - 1).toString();
}

QString asciiUpper(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        out[i] = QChar((c >= u'a' && c <= u'z') ? char16_t(c - 32) : c);
    }
    return out;
}

} // namespace orva3::skins::script
