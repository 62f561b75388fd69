/*
 * Implements the message services three ways: QtMessageService shows modal boxes through ask(),
 * ScriptedMessageService records each message and answers from its queue, and
 * FileLoggedMessageService appends one line per message to a file. Qt boxes use the program's name
 * when no caption is given.
 */
#include "widgets/messageservice.h"

#include <QApplication>
#include <QMessageBox>

namespace widgets {

namespace {

// The program's name as the physician knows it. Not the application's display name: Qt would
// append that to every window caption on Linux.
QString captionOr(const QString& caption) { return caption.isEmpty() ? QStringLiteral("Тарволен") : caption; }

QMessageBox::StandardButton ask(QMessageBox::Icon icon, const QString& text, const QString& caption,
                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton byDefault)
{
    // The box sits over whatever window is active; exec() blocks, and its result is cast back to
    // the pressed standard button.
    QMessageBox box(icon, captionOr(caption), text, buttons, QApplication::activeWindow());
    box.setDefaultButton(byDefault);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

void QtMessageService::warning(const QString& text, const QString& caption)
{
    ask(QMessageBox::Warning, text, caption, QMessageBox::Ok, QMessageBox::Ok);
}

void QtMessageService::information(const QString& text, const QString& caption)
{
    ask(QMessageBox::Information, text, caption, QMessageBox::Ok, QMessageBox::Ok);
}

void QtMessageService::error(const QString& text, const QString& caption)
{
    ask(QMessageBox::Critical, text, caption, QMessageBox::Ok, QMessageBox::Ok);
}

// Confirmations guard deletions and closing without saving, so they come as warnings.
bool QtMessageService::confirm(const QString& text, const QString& caption)
{
    // Yes is the default button, so Enter agrees.
    return ask(QMessageBox::Warning, text, caption, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
           == QMessageBox::Yes;
}

bool QtMessageService::okCancel(const QString& text, const QString& caption)
{
    return ask(QMessageBox::Critical, text, caption, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
           == QMessageBox::Ok;
}

bool ScriptedMessageService::record(Kind kind, const QString& text, const QString& caption)
{
    shown.append({kind, text, caption});
    // Warnings and notices also use up a queued answer, so the queue needs one entry per message,
    // not just per question; past its end defaultAnswer holds.
    return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
}

void ScriptedMessageService::warning(const QString& text, const QString& caption) { record(Kind::Warning, text, caption); }

void ScriptedMessageService::information(const QString& text, const QString& caption)
{
    record(Kind::Information, text, caption);
}

void ScriptedMessageService::error(const QString& text, const QString& caption) { record(Kind::Error, text, caption); }

bool ScriptedMessageService::confirm(const QString& text, const QString& caption)
{
    return record(Kind::Confirm, text, caption);
}

bool ScriptedMessageService::okCancel(const QString& text, const QString& caption)
{
    return record(Kind::OkCancel, text, caption);
}

QStringList ScriptedMessageService::texts() const
{
    QStringList result;
    for (const auto& s : shown)
        result << s.text;
    return result;
}

}  // namespace widgets

#include <QFile>

namespace widgets {

void FileLoggedMessageService::log(const char* kind, const QString& text)
{
    QFile file(path_);
    // When the file cannot be opened the message is dropped without a report; Append creates a
    // missing file.
    if (file.open(QIODevice::Append)) {
        QString flat = text;
        // Line breaks become blanks so each message stays one log line.
        flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
        file.write(QByteArray(kind) + '\t' + flat.toUtf8() + '\n');
    }
}

}  // namespace widgets
