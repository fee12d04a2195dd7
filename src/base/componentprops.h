#pragma once
// Component properties by their classic names. Language files and skin scripts address a
// window's components as "Form.Component.Caption", "Left", "Hint", "Tag" and so on; this adapter
// maps those names onto Qt objects:
//  1. a real Q_PROPERTY of that name (bounds excepted, see 2), compared without regard to case (our skinned
//  controls
//     declare Caption, SkinDataName, Glyph … themselves);
//  2. the classic names on standard Qt classes: Left/Top/Width/Height over "geometry",
//     Caption over "text" (buttons, labels, actions) or "title" (menus, group boxes) or
//     "windowTitle" (windows), Hint over "toolTip", Visible, Enabled, Name over objectName,
//     Checked, Position/Min/Max over "value"/"minimum"/"maximum";
//  3. a dynamic property of that name (Tag lives there on plain Qt objects, default 0).
// QtCore only: widgets are reached through their meta-objects.

#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

namespace orva3::props {

// True when the object has the property (Tag is always present).
bool has(const QObject *object, QStringView name);
// The property's value, or nothing when the object has no such property.
std::optional<QVariant> get(const QObject *object, QStringView name);
// Sets the property; false when the object has none or refuses the value.
bool set(QObject *object, QStringView name, const QVariant &value);

// The Qt property a classic name resolves to on this object ("" when none); for tests and
// for the script's type conversions.
QByteArray resolve(const QObject *object, QStringView name);

} // namespace orva3::props
