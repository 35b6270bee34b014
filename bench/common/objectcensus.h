#pragma once

// Every QObject alive in the process, on all threads, through the hooks Qt
// calls as an object is made and as it goes (the ones debuggers and
// profilers use). Installed before the application object, it sees all
// objects made after; the class names are read only when asked, since an
// object is not yet of its class while its QObject part is built.
//
// A benchmark that includes this header adds Qt5Core_PRIVATE_INCLUDE_DIRS to
// its include path.

#include <QtCore/private/qhooks_p.h>

#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QSet>
#include <QString>

#include <map>

namespace bench {

class ObjectCensus
{
public:
    // Once per process, before any object that is to be counted exists.
    static void install()
    {
        auto &hooks = qtHookData;
        if (hooks[QHooks::HookDataVersion] < 1 || state().installed)
            return;
        state().installed = true;
        state().previousAdd
            = reinterpret_cast<QHooks::AddQObjectCallback>(hooks[QHooks::AddQObject]);
        state().previousRemove
            = reinterpret_cast<QHooks::RemoveQObjectCallback>(hooks[QHooks::RemoveQObject]);
        hooks[QHooks::AddQObject] = reinterpret_cast<quintptr>(&added);
        hooks[QHooks::RemoveQObject] = reinterpret_cast<quintptr>(&removed);
    }

    static bool installed() { return state().installed; }

    // Objects alive now; -1 without the hooks.
    static int alive()
    {
        if (!state().installed)
            return -1;
        QMutexLocker locker(&state().mutex);
        return state().objects.size();
    }

    // Objects alive now by class name.
    static std::map<QString, int> byClass()
    {
        std::map<QString, int> counts;
        QMutexLocker locker(&state().mutex);
        for (QObject *object : qAsConst(state().objects))
            ++counts[QString::fromLatin1(object->metaObject()->className())];
        return counts;
    }

private:
    struct State
    {
        QMutex mutex;
        QSet<QObject *> objects;
        bool installed = false;
        QHooks::AddQObjectCallback previousAdd = nullptr;
        QHooks::RemoveQObjectCallback previousRemove = nullptr;
    };

    static State &state()
    {
        // Never destroyed: objects still go after main returns.
        static State *instance = new State;
        return *instance;
    }

    static void added(QObject *object)
    {
        {
            QMutexLocker locker(&state().mutex);
            state().objects.insert(object);
        }
        if (state().previousAdd)
            state().previousAdd(object);
    }

    static void removed(QObject *object)
    {
        {
            QMutexLocker locker(&state().mutex);
            state().objects.remove(object);
        }
        if (state().previousRemove)
            state().previousRemove(object);
    }
};

} // namespace bench
