#pragma once
// Text forms of component property values, as skin scripts read and write them: integers in
// decimal, Booleans and enumerations by name (any case on input), sets as lists of names
// ("[AlignLeft,AlignTop]" or without brackets on input; without brackets on output), colours
// as classic names ("clRed") or numbers ($00BBGGRR), strings as they are.

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace orva3::skins::script {

// The integer conversion scripts use: optional leading blanks, a sign, decimal digits or a
// "$"/"0x" hexadecimal number, nothing after it, within 32 bits.
std::optional<qint32> parseInteger(QStringView text);

// Sets the property (a classic name, see base/componentprops.h) from text converted by its
// type. False, with why, when the object has no such property or the text does not convert.
bool setPropertyText(QObject *object, QStringView name, const QString &text, QString *why = nullptr);

// The property's value as text; nothing when the object has no such property.
std::optional<QString> propertyText(const QObject *object, QStringView name);

// Assigns a picture to an object property of picture type (QPixmap, QImage, QBitmap, QIcon).
bool setPictureProperty(QObject *object, QStringView name, const QImage &picture, QString *why = nullptr);

} // namespace orva3::skins::script
