#pragma once
#include <QObject>
#include <QString>

#include <gtest/gtest.h>

#include <functional>

class QWidget;

namespace testsupport {

// A control of a window by its object name; fails the test when it is missing.
template <class T>
T* child(const QObject& window, const char* name)
{
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no control " << name;
    return found;
}

// Types into a line edit or memo as a person would: everything selected first, then replaced,
// a character at a time with the text in the event (Cyrillic has no key codes of its own).
void typeInto(QWidget* editor, const QString& text);

// Runs the event loop until `done` says true (then true) or `ms` have passed (then false).
bool waitFor(const std::function<bool()>& done, int ms = 5000);

}  // namespace testsupport
