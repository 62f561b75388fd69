#pragma once
#include <QList>
#include <QString>

namespace widgets {

// File and folder choosers behind one interface; an empty result means the user cancelled.
class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    virtual QString openFile(const QString& caption, const QString& dir, const QString& filter) = 0;
    virtual QString saveFile(const QString& caption, const QString& path, const QString& filter) = 0;
    virtual QString folder(const QString& caption, const QString& dir) = 0;
};

class QtFileDialogService final : public FileDialogService {
public:
    QString openFile(const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFile(const QString& caption, const QString& path, const QString& filter) override;
    QString folder(const QString& caption, const QString& dir) override;
};

// Answers from a queue of paths (empty when exhausted = cancelled) and remembers each request.
class ScriptedFileDialogService final : public FileDialogService {
public:
    struct Request {
        QString kind;
        QString caption;
        QString dir;
        QString filter;
    };
    QList<QString> answers;
    QList<Request> requests;

    QString openFile(const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFile(const QString& caption, const QString& path, const QString& filter) override;
    QString folder(const QString& caption, const QString& dir) override;

private:
    QString answer(const QString& kind, const QString& caption, const QString& dir, const QString& filter);
};

// Turns a filter of the form "*.*|*.*|*.jpg" (pairs of title|pattern) into Qt's "title (pattern);;...".
QString toQtFilter(const QString& pipeFilter);

}  // namespace widgets
