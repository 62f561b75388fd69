#include "widgets/fileview.h"

#include "core/settings.h"
#include "platform/desktop.h"
#include "widgets/appcontext.h"

#include <QDir>
#include <QFileInfo>

namespace widgets {

namespace {

QString extensionWithDot(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot);
}

}  // namespace

QString documentPath(const QString& folder, const QString& fileName)
{
    QString base = folder;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')) && !base.endsWith(QLatin1Char('\\')))
        base += QDir::separator();
    return base + fileName;
}

void FileView(AppContext& context, const QString& path, const QString& recordFileName)
{
    static const QStringList pictures{QStringLiteral(".jpg"), QStringLiteral(".gif"), QStringLiteral(".png"),
                                      QStringLiteral(".bmp")};
    const core::AppSettings& s = *context.settings;
    if (QFileInfo::exists(path) && pictures.contains(extensionWithDot(recordFileName), Qt::CaseInsensitive) && s.IsExternalGrView) {
        context.desktop->startCommand(s.GraphView, {path});
        return;
    }
    context.desktop->openFile(path);
}

}  // namespace widgets
