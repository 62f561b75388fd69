#include "widgets/icons.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

// The pictures live in a static library: without an explicit init the linker may drop them.
static void initIconResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    Q_UNUSED(done);
}

namespace widgets {
namespace {

// Grids ask for the kind and mark icons on every repaint; one QIcon per picture keeps
// Qt's rendered-pixmap cache warm. Never freed: icons must not outlive QApplication's
// teardown in static destructors.
QIcon cachedIcon(const QString& baseName)
{
    static auto* cache = new QHash<QString, QIcon>;
    const auto found = cache->constFind(baseName);
    if (found != cache->constEnd())
        return *found;

    initIconResources();
    const QString path = QStringLiteral(":/icons/%1.svg").arg(baseName);
    QIcon icon = QFile::exists(path) ? QIcon(path) : QIcon();
    cache->insert(baseName, icon);
    return icon;
}

}  // namespace

QIcon commandIcon(const QString& name)
{
    // Only plain file names: a path must not reach other resources.
    static const QRegularExpression plainName(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)*$"));
    if (!plainName.match(name).hasMatch())
        return {};
    return cachedIcon(name);
}

QIcon recordKindIcon(int index)
{
    if (index < 0 || index >= kRecordKindIconCount)
        return {};
    return cachedIcon(QStringLiteral("kind-%1").arg(index, 2, 10, QLatin1Char('0')));
}

QIcon markIcon(int code)
{
    if (code < 0 || code >= kMarkIconCount)
        return {};
    return cachedIcon(QStringLiteral("mark-%1").arg(code));
}

}  // namespace widgets
