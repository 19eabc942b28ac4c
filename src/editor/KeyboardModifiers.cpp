/*
 * Answers which modifiers are held by asking a replaceable query first and the window system
 * second; one function-local static holds the query, so a swap takes effect at the next call.
 */
#include "editor/KeyboardModifiers.h"

#include <utility>

#include <QGuiApplication>

namespace pelmora {

namespace {

// Main thread only, like every caller.
ModifierQuery& installedQuery() {
    static ModifierQuery query;
    return query;
}

}  // namespace

Qt::KeyboardModifiers queryKeyboardModifiers() {
    if (const ModifierQuery& query = installedQuery()) return query();
    // The cast gives null both without an application and with a plain QCoreApplication.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return Qt::NoModifier;
    return QGuiApplication::queryKeyboardModifiers();
}

ModifierQuery setModifierQuery(ModifierQuery query) {
    return std::exchange(installedQuery(), std::move(query));
}

}  // namespace pelmora
