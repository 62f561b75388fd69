/*
 * Tests the start-up check that reads the configuration file and decides whether a password is
 * asked, and the password dialog itself. The check runs through app::checkConfigurationAndPassword
 * on a temporary application folder with a scripted message service, and takes a plain answer
 * function in place of the dialog. That function stores the text it was handed in the shared
 * askedWith and answers yes or no. The dialog tests build TfmPassword directly, type into its
 * field through key events and read the dialog result.
 */
#include "app/passwordwindow.h"
#include "app/startup.h"
#include "core/passwordhash.h"
#include "support/tempappdir.h"
#include "widgets/messageservice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Shared by both answer functions. Each case resets it before a call, so a value left from an
// earlier case cannot pass as "asked".
QString askedWith;
// Answers as if the right password was typed, after recording the expected text it was handed.
bool askAndAccept(const QString& expected)
{
    askedWith = expected;
    return true;
}
// Answers as if a wrong password was typed. When the check asks, it must then report
// WrongPassword.
bool askAndRefuse(const QString& expected)
{
    askedWith = expected;
    return false;
}

// Types like a keyboard does, Cyrillic included (QTest::keyClicks knows only ASCII).
void type(QWidget* target, const QString& text)
{
    // Each character goes as its own KeyPress whose text is that character. Qt::Key_unknown keeps
    // the line edit from reading it as a command key, so only the text is inserted.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
    }
}

}  // namespace

TEST(StartCheck, ConfigurationFileAndDefenceDecideWhetherThePasswordIsAsked)
{
    testsupport::TempAppDir dir;
    widgets::ScriptedMessageService messages;

    // With the ini file gone, the check stops before any question and shows exactly one message,
    // even though the answer function would accept.
    QFile::remove(dir.iniPath());
    EXPECT_EQ(app::checkConfigurationAndPassword(dir.path(), messages, &askAndAccept), app::StartCheck::NoConfiguration);
    EXPECT_EQ(messages.texts(), QStringList{"Нет файла конфигурации!"});

    // Each case writes a fresh ini and states the outcome and what the answer function must have
    // been handed. With no Defence key, or Defence=0, nothing is asked even with a refusing
    // answer. Defence=1 and 2 ask. The Pass value reaches the dialog trimmed (" Secret " becomes
    // "Secret"), and a missing Pass is asked as the empty string.
    struct Case {
        QByteArray ini;
        bool (*answer)(const QString&);
        app::StartCheck result;
        const char* asked;  // nullptr: the password must not be asked
    } cases[] = {
        {"[System]\nPass=secret\n", &askAndRefuse, app::StartCheck::Run, nullptr},
        {"[System]\nDefence=0\nPass=secret\n", &askAndRefuse, app::StartCheck::Run, nullptr},
        {"[System]\nDefence=1\nPass= Secret \n", &askAndAccept, app::StartCheck::Run, "Secret"},
        {"[System]\nDefence=2\nPass=x\n", &askAndRefuse, app::StartCheck::WrongPassword, "x"},
        {"[System]\nDefence=1\n", &askAndAccept, app::StartCheck::Run, ""},
    };
    for (const auto& c : cases) {
        dir.write("Nimbrel.ini", c.ini);
        // The marker is put back before each call, so a case that expects no question can tell the
        // answer function was never reached.
        askedWith = "<not asked>";
        messages.clear();
        EXPECT_EQ(app::checkConfigurationAndPassword(dir.path(), messages, c.answer), c.result) << c.ini.constData();
        EXPECT_EQ(askedWith, c.asked ? QString::fromUtf8(c.asked) : QString("<not asked>")) << c.ini.constData();
        // The list is cleared per case. None of these outcomes shows a message, WrongPassword
        // included.
        EXPECT_TRUE(messages.shown.isEmpty());
    }
}

// An older file's plain password is accepted once and replaced by its hash; nothing else in the
// file changes, byte for byte. A wrong password costs a second.
TEST(StartCheck, APlainPasswordIsReplacedByItsHashAtTheFirstRightStart)
{
    testsupport::TempAppDir dir;
    widgets::ScriptedMessageService messages;
    // The file opens with a UTF-8 byte order mark and a comment line, and uses CRLF endings. It
    // has a lower-case key with spaces round "=" and, in another section, a value holding a second
    // "=". All of this must come through the rewrite unchanged.
    const QByteArray before = "\xEF\xBB\xBF; врач\r\n[System]\r\nDefence=1\r\npass = Секрет 1\r\nCity=Тверь\r\n\r\n"
                              "[Other]\r\nx = y=z\r\n";
    dir.write("Nimbrel.ini", before);

    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(app::checkConfigurationAndPassword(dir.path(), messages, &askAndRefuse), app::StartCheck::WrongPassword);
    // The refusal must take about a second; 990 ms leaves room for timer granularity. A refused
    // start leaves the file untouched.
    EXPECT_GE(waited.elapsed(), 990);
    EXPECT_EQ(testsupport::readAll(dir.iniPath()), before);

    EXPECT_EQ(app::checkConfigurationAndPassword(dir.path(), messages, &askAndAccept), app::StartCheck::Run);
    EXPECT_EQ(askedWith, "Секрет 1");
    const QByteArray after = testsupport::readAll(dir.iniPath());
    // The hash is cut out between "pass = " (7 bytes) and the next CRLF, which also checks that
    // the key's spelling and spacing were kept as written.
    const qsizetype start = after.indexOf("pass = ") + 7;
    const QString hash = QString::fromUtf8(after.mid(start, after.indexOf("\r\n", start) - start));
    EXPECT_TRUE(core::isPasswordHash(hash));
    EXPECT_TRUE(core::passwordMatches(QStringLiteral("Секрет 1"), hash));
    // The expected file is the original with only the password text swapped for the hash.
    QByteArray expected = before;
    expected.replace("Секрет 1", hash.toUtf8());
    EXPECT_EQ(after, expected);
    EXPECT_TRUE(messages.shown.isEmpty());

    // The next start asks against the hash and leaves the file alone.
    EXPECT_EQ(app::checkConfigurationAndPassword(dir.path(), messages, &askAndAccept), app::StartCheck::Run);
    // Once the file holds a hash, the hash itself is what the dialog is handed.
    EXPECT_EQ(askedWith, hash);
    EXPECT_EQ(testsupport::readAll(dir.iniPath()), expected);
}

// Each pair is tried twice: once with the stored value plain and once as core::hashPassword
// output, so TfmPassword must judge typed text the same way in both forms. The comparison is
// case-sensitive, does no trimming and works with Cyrillic.
TEST(PasswordWindow, AcceptsOnlyTheExactText)
{
    struct Case {
        const char* expected;
        const char* typed;
        bool accepted;
    } cases[] = {
        {"Secret", "Secret", true},  {"Secret", "secret", false}, {"Secret", "Secret ", false},
        {"Secret", " Secret", false}, {"", "", true},             {"", "x", false},
        {"пароль", "пароль", true},  {"пароль", "ПАРОЛЬ", false},
    };
    for (const auto& c : cases) {
      for (const bool hashed : {false, true}) {
        const QString stored = QString::fromUtf8(c.expected);
        TfmPassword window(hashed ? core::hashPassword(stored) : stored);
        EXPECT_EQ(window.windowTitle(), "Введите пароль");
        auto* edit = window.findChild<QLineEdit*>("Password");
        auto* button = window.findChild<QPushButton*>("BitBtn1");
        ASSERT_TRUE(edit && button);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(button->text(), "Далее");
        window.show();
        type(edit, QString::fromUtf8(c.typed));
        // Either outcome must close the window with a definite result.
        QTest::keyClick(edit, Qt::Key_Return);  // "Далее" is the default button
        EXPECT_EQ(window.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected)
            << c.expected << "/" << c.typed << (hashed ? " hashed" : " plain");
        EXPECT_FALSE(window.isVisible());
      }
    }
}

TEST(PasswordWindow, ClosingByTheWindowManagerCountsAsAWrongPassword)
{
    // The right text is in the field, but closing without the button still gives Rejected.
    TfmPassword window("Secret");
    window.show();
    window.findChild<QLineEdit*>("Password")->setText("Secret");
    window.close();
    EXPECT_EQ(window.result(), QDialog::Rejected);
}
