/*
 * Drives widgets as a user would: typeInto focuses a control and replaces its text through key
 * events, and waitFor polls a condition while letting queued events run.
 */
#include "support/widgettest.h"

#include <QElapsedTimer>
#include <QTest>
#include <QWidget>

namespace testsupport {

void typeInto(QWidget* editor, const QString& text)
{
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    // Ctrl+A then Delete clears the old text, so the typed characters replace it instead of being
    // appended.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        // qWait keeps the event loop turning between polls, so the awaited change can actually
        // happen.
        QTest::qWait(10);
    }
    return true;
}

}  // namespace testsupport
