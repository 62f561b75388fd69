#include "graphsfixture.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

namespace graphstest {

namespace {

QString schemaSql()
{
    QFile f(QStringLiteral(QUORVALE_SOURCE_DIR "/resources/db/schema.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

GraphsTest::GraphsTest() : dbPath(dir.filePath(QStringLiteral("main.sqlite")))
{
    const QString schema = schemaSql();
    EXPECT_FALSE(schema.isEmpty());
    exec(schema);

    settings.Dir = dir.path() + u'/';
    settings.DataBase = QStringLiteral("main.sqlite");
    settings.DataBaseFullPath = dbPath;
    settings.DocCatalog = dir.filePath(QStringLiteral("docs"));
    settings.ReportCatalog = dir.filePath(QStringLiteral("reports"));
    settings.City = QStringLiteral("Тверь, Клин");
    settings.grFontName = QStringLiteral("Liberation Sans");
    settings.grFontSize = 10;
    QDir().mkpath(settings.DocCatalog);
    QDir().mkpath(settings.ReportCatalog);
    QFile ini(settings.Dir + QStringLiteral("Nimbrel.ini"));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[System]\r\nCity=Тверь, Клин\r\n[Graph]\r\nGraphFontName=Arial\r\nGraphFontSize=12\r\n");

    dm = std::make_unique<TdmDoctor>(messages);
    context.settings = &settings;
    context.dm = dm.get();
    context.messages = &messages;
    context.files = &files;
    context.desktop = &desktop;
}

GraphsTest::~GraphsTest() = default;

void GraphsTest::exec(const QString& sql) const
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    char* error = nullptr;
    sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    EXPECT_EQ(error, nullptr) << error << " in " << sql.left(200).toStdString();
    sqlite3_free(error);
    sqlite3_close_v2(db);
}

void GraphsTest::openData(qint64 patient)
{
    if (!dm->fdqMain->isOpen()) {
        dm->connectTo(dbPath);
        dm->fdqMain->open();
        dm->fdqData->open();
    }
    if (patient)
        ASSERT_TRUE(dm->fdqMain->locate(QStringLiteral("number"), patient));
}

}  // namespace graphstest
