/*
 * Opens a record's stored documents. FileView sends existing pictures to the configured external
 * viewer and everything else to openWithDesktop, which warns through the message service when the
 * desktop cannot open the file. documentPath joins folder and file name, and takenIn wraps it as
 * an existence check.
 */
#include "widgets/fileview.h"

#include "core/settings.h"
#include "platform/desktop.h"
#include "widgets/appcontext.h"
#include "widgets/messageservice.h"

#include <QDir>
#include <QFileInfo>

namespace widgets {

namespace {

QString extensionWithDot(const QString& fileName)
{
    // Only the last dot counts, so "scan.back.JPG" gives ".JPG"; a name without a dot matches no
    // picture type.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot);
}

}  // namespace

QString documentPath(const QString& folder, const QString& fileName)
{
    QString base = folder;
    // An empty folder yields the bare file name, and a folder ending in either slash gets no
    // second one.
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')) && !base.endsWith(QLatin1Char('\\')))
        base += QDir::separator();
    return base + fileName;
}

core::NameTaken takenIn(const QString& folder)
{
    return [folder](const QString& name) { return QFileInfo::exists(documentPath(folder, name)); };
}

bool openWithDesktop(AppContext& context, const QString& path)
{
    if (context.desktop->openFile(path))
        return true;
    context.messages->warning(QStringLiteral("Не удалось открыть файл %1: нет программы, которая открывает такие "
                                             "файлы, или она не запустилась.")
                                  .arg(QDir::toNativeSeparators(path)));
    return false;
}

void FileView(AppContext& context, const QString& path, const QString& recordFileName)
{
    static const QStringList pictures{QStringLiteral(".jpg"), QStringLiteral(".gif"), QStringLiteral(".png"),
                                      QStringLiteral(".bmp")};
    const core::AppSettings& s = *context.settings;
    // The picture test uses the record's file name, not `path`; a missing file or a switched-off
    // viewer falls through to the desktop.
    if (QFileInfo::exists(path) && pictures.contains(extensionWithDot(recordFileName), Qt::CaseInsensitive) && s.IsExternalGrView) {
        if (!context.desktop->startCommand(s.GraphView, {path}))
            context.messages->warning(QStringLiteral("Не удалось открыть файл %1: программа просмотра \"%2\" не "
                                                     "запустилась.")
                                          .arg(QDir::toNativeSeparators(path), s.GraphView));
        return;
    }
    openWithDesktop(context, path);
}

}  // namespace widgets
