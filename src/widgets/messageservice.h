#pragma once
#include <QList>
#include <QString>

class QWidget;

namespace widgets {

// Every message box of the program goes through this, so tests can answer instead of a person.
class MessageService {
public:
    virtual ~MessageService() = default;
    virtual void warning(const QString& text, const QString& caption = {}) = 0;
    virtual void information(const QString& text, const QString& caption = {}) = 0;
    virtual void error(const QString& text, const QString& caption = {}) = 0;
    // Yes/No; true for "Да".
    virtual bool confirm(const QString& text, const QString& caption = {}) = 0;
    // OK/Cancel; true for OK.
    virtual bool okCancel(const QString& text, const QString& caption = {}) = 0;
};

// Real modal boxes over the active window, captioned with the application name by default.
class QtMessageService final : public MessageService {
public:
    void warning(const QString& text, const QString& caption = {}) override;
    void information(const QString& text, const QString& caption = {}) override;
    void error(const QString& text, const QString& caption = {}) override;
    bool confirm(const QString& text, const QString& caption = {}) override;
    bool okCancel(const QString& text, const QString& caption = {}) override;
};

// Records what would have been shown and answers from a queue (then `defaultAnswer`).
class ScriptedMessageService final : public MessageService {
public:
    enum class Kind { Warning, Information, Error, Confirm, OkCancel };
    struct Shown {
        Kind kind;
        QString text;
        QString caption;
    };

    QList<Shown> shown;
    QList<bool> answers;
    bool defaultAnswer = true;

    void warning(const QString& text, const QString& caption = {}) override;
    void information(const QString& text, const QString& caption = {}) override;
    void error(const QString& text, const QString& caption = {}) override;
    bool confirm(const QString& text, const QString& caption = {}) override;
    bool okCancel(const QString& text, const QString& caption = {}) override;

    QStringList texts() const;
    void clear() { shown.clear(); }

private:
    bool record(Kind kind, const QString& text, const QString& caption);
};

}  // namespace widgets

namespace widgets {

// For unattended runs (scripts, process tests): nothing is shown; each message is appended as
// one line "kind<TAB>text" to a file. Questions are answered No / Cancel: nobody is there to
// agree to a deletion or to closing without saving.
class FileLoggedMessageService final : public MessageService {
public:
    explicit FileLoggedMessageService(QString path) : path_(std::move(path)) {}
    void warning(const QString& text, const QString& = {}) override { log("warning", text); }
    void information(const QString& text, const QString& = {}) override { log("information", text); }
    void error(const QString& text, const QString& = {}) override { log("error", text); }
    bool confirm(const QString& text, const QString& = {}) override { log("confirm", text); return false; }
    bool okCancel(const QString& text, const QString& = {}) override { log("okcancel", text); return false; }

private:
    void log(const char* kind, const QString& text);
    QString path_;
};

}  // namespace widgets
