/*
 * Puts the file and folder choosers behind FileDialogService in two ways. The Qt service shows
 * native dialogs over the active window after turning the program's pipe-separated filter into
 * Qt's form. The scripted service sends every call through answer(), which records the request and
 * hands back the next queued path. Both return an empty string for a cancelled choice.
 */
#include "widgets/filedialogservice.h"

#include <QApplication>
#include <QFileDialog>

namespace widgets {

QString toQtFilter(const QString& pipeFilter)
{
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are read in pairs, title then patterns; an unpaired last part is its own pattern:
    // "Все|*.*|*.jpg" gives "Все (*.*);;*.jpg (*.jpg *.JPG)".
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString title = parts.at(i);
        // "*.pdf;*.doc" lists several patterns; Qt separates them by blanks.
        const QStringList own = (i + 1 < parts.size() ? parts.at(i + 1) : parts.at(i)).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // Windows matches patterns in any letter case; offer both spellings here too.
        QStringList patterns;
        // The contains check drops repeated spellings, so "*.*" stays one entry while "*.Jpg"
        // keeps all three.
        for (const QString& pattern : own)
            for (const QString& variant : {pattern.trimmed(), pattern.trimmed().toLower(), pattern.trimmed().toUpper()})
                if (!patterns.contains(variant))
                    patterns << variant;
        filters << title + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

QString QtFileDialogService::openFile(const QString& caption, const QString& dir, const QString& filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, dir, toQtFilter(filter));
}

QString QtFileDialogService::saveFile(const QString& caption, const QString& path, const QString& filter)
{
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, path, toQtFilter(filter));
}

QString QtFileDialogService::folder(const QString& caption, const QString& dir)
{
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, dir);
}

QString ScriptedFileDialogService::answer(const QString& kind, const QString& caption, const QString& dir,
                                          const QString& filter)
{
    requests.append({kind, caption, dir, filter});
    // Answers are taken in order; once the queue is empty, each call returns an empty string (read
    // as cancel), yet its request is still recorded.
    return answers.isEmpty() ? QString() : answers.takeFirst();
}

QString ScriptedFileDialogService::openFile(const QString& caption, const QString& dir, const QString& filter)
{
    return answer(QStringLiteral("open"), caption, dir, filter);
}

QString ScriptedFileDialogService::saveFile(const QString& caption, const QString& path, const QString& filter)
{
    return answer(QStringLiteral("save"), caption, path, filter);
}

QString ScriptedFileDialogService::folder(const QString& caption, const QString& dir)
{
    return answer(QStringLiteral("folder"), caption, dir, QString());
}

}  // namespace widgets
