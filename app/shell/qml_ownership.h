#pragma once

#include <QObject>
#include <QQmlEngine>

namespace orbly {

// Marks an object that C++ owns (a member, a unique_ptr, a shared_ptr) as C++'s for QML:
// without a parent, an object a C++ method hands to QML belongs to QML's garbage
// collector, which deletes it once no script holds it, while C++ still does.
template <typename T>
T* cppOwned(T* object) {
    if (object) {
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    }
    return object;
}

}  // namespace orbly
