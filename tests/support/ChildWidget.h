#pragma once
// Finds the widgets of a window as a user does: by the name they carry.

#include <QWidget>

namespace orvane::testing {

// The widget named `name` inside `window`; the test program stops when
// there is none, as every step after would be meaningless.
template <class W = QWidget>
W* childNamed(const QWidget* window, const QString& name)
{
    W* child = window->findChild<W*>(name);
    if (!child)
        qFatal("%s has no %s named %s", qPrintable(window->objectName()), W::staticMetaObject.className(),
               qPrintable(name));
    return child;
}

} // namespace orvane::testing
