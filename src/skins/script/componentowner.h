#pragma once
// Component ownership for dotted paths ("QELMForm.Play", "QELMForm.Panel1.MyButton").
//
// Qt's parent is where a widget is drawn; the owner is who a component belongs to by name, and
// the two differ. The rule:
//  - the application owns the forms registered with addApplicationComponent(), in creation order;
//  - any other object is owned by its nearest Qt ancestor that is a form or a composite control
//    (markComposite), so layouts and plain containers are transparent and a composite's
//    internals stay out of its form's namespace;
//  - unless an owner was set explicitly with setOwner(): controls that skin scripts create are
//    owned by the control they were created in, and a control that a script moves to another
//    parent keeps the owner it had before the move.
// A component's dotted path is its owner's path, ".", and its name; a form's path is its name.
// Only named objects are components. All of this lives on the user-interface thread.

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace orva3::skins::ownership {

// Registers a form (or another application-owned component); it leaves the list when destroyed.
void addApplicationComponent(QObject *form);
bool isApplicationComponent(const QObject *object);
QList<QObject *> applicationComponents();

// Makes owner the explicit owner of component (nullptr drops the explicit owner again).
void setOwner(QObject *component, QObject *owner);
bool hasExplicitOwner(const QObject *component);
// The explicit owner, else the implicit one by the rule above; nullptr when none.
QObject *owner(const QObject *component);

// Children of a composite control belong to it, not to its form.
void markComposite(QObject *control);
bool isComposite(const QObject *object);

// The named components owned by owner, in ownership order: those under it in the Qt tree in
// depth-first order, then the explicitly owned ones elsewhere in the order they were given.
QList<QObject *> ownedComponents(const QObject *owner);

// The component whose dotted path equals path without regard to case: forms in creation order,
// each searched only when the path contains its name, its owned components depth-first. When no
// form matches, the form maker is asked for a form of the path's first name (a window made on
// demand) and the search runs once more.
QObject *findComponent(QStringView path);
// Makes a form not made yet by its name (the window registry), or returns nullptr.
void setFormMaker(std::function<QObject *(QStringView name)> maker);

// The dotted ownership path of a component ("" when it has no name or no owner chain to a form).
QString componentPath(const QObject *component);

} // namespace orva3::skins::ownership
