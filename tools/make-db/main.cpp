// make-db: builds the program's database and loads newer classifications into an existing one.
//   make-db create OUT.sqlite [--resources DIR] [--icd10-dir DIR]
//   make-db icd10 DB.sqlite REGISTRY.csv|FOLDER
//   make-db icd11 DB.sqlite SIMPLE_TABULATION.txt [--force]
//   make-db reindex DB.sqlite
#include "core/privatefiles.h"
#include "dbbuilder.h"

#include "core/icd10registry.h"
#include "core/icd11tabulation.h"
#include "data/dberror.h"
#include "data/fulltextindex.h"
#include "data/patientsearchindex.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

namespace {

// A function-local static is built on first use and shared by every writer to stdout.
QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Checks each table with its own query and stops at the first one missing, naming the file and the
// table.
void requireTables(dbtools::SqliteFile& db, const QString& path, const QStringList& tables)
{
    for (const QString& table : tables) {
        dbtools::Statement check(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
        check.bind(1, table);
        if (!check.next())
            throw std::runtime_error(
                QStringLiteral("В %1 нет таблицы %2: это не база программы").arg(path, table).toStdString());
    }
}

// Unlike createDatabase, which throws, an existing file is reported on stdout and exits 0, so
// repeated builds succeed without touching it.
int create(const QString& path, const QString& resources, const QString& icd10Dir)
{
    // A rebuild must never touch a database that may already hold patients.
    if (QFileInfo::exists(path)) {
        out() << QStringLiteral("%1 уже есть и оставлен без изменений\n").arg(path);
        return 0;
    }
    // The log is printed only after the whole build has succeeded and the file has been renamed
    // into place.
    for (const QString& line : dbtools::createDatabase(path, dbtools::sourcesIn(resources, icd10Dir)))
        out() << line << '\n';
    out() << QStringLiteral("Создан %1\n").arg(path);
    return 0;
}

int loadIcd10(const QString& path, const QString& source)
{
    // A folder resolves to its newest .csv; a file path is used as given, whatever its extension.
    const QString registry = QFileInfo(source).isDir() ? dbtools::findIcd10Registry(source) : source;
    if (registry.isEmpty())
        throw std::runtime_error(QStringLiteral("В папке %1 нет файла реестра (.csv)").arg(source).toStdString());
    // The registry is parsed before the database is opened, so an unreadable registry fails with
    // the database untouched.
    const core::Icd10Tree tree = core::ParseIcd10Registry(dbtools::readFileOrThrow(registry));
    // With `create` false, a missing file fails at open instead of being created empty.
    dbtools::SqliteFile db(path, false);
    requireTables(db, path, {QStringLiteral("cl1"), QStringLiteral("cl2"), QStringLiteral("cl3")});
    dbtools::Icd10Import r;
    // r is set inside the transaction; a throw rolls back and nothing is printed.
    dbtools::inTransaction(db, [&] { r = dbtools::importIcd10(db, tree); });
    // QString::arg fills the lowest-numbered placeholder first, so the ninth .arg call, the
    // encoding name, lands in %9 even though %9 appears second in the text.
    out() << QStringLiteral("МКБ-10 из %1 (%9): классов %2, блоков %3, кодов %4, пропущено исключённых %5; "
                            "сохранено комментариев %6 (из них к кодам, которых нет в реестре, %7); "
                            "сохранено записей, добавленных врачом, %8\n")
                 .arg(QFileInfo(registry).fileName()).arg(r.chapters).arg(r.blocks).arg(r.codes)
                 .arg(r.withdrawn).arg(r.commentsKept).arg(r.orphansKept).arg(r.ownRowsKept)
                 .arg(core::encodingName(tree.encoding));
    return 0;
}

int loadIcd11(const QString& path, const QString& source, bool force)
{
    const core::Icd11Tabulation tabulation = core::ParseIcd11Tabulation(dbtools::readFileOrThrow(source));
    dbtools::SqliteFile db(path, false);
    requireTables(db, path, {QStringLiteral("icd110"), QStringLiteral("icd111"), QStringLiteral("icd112"),
                             QStringLiteral("icd113")});
    dbtools::inTransaction(db, [&] { dbtools::importIcd11(db, tabulation, force); });
    // Here too the encoding, passed last, fills %6.
    out() << QStringLiteral("МКБ-11 из %1 (%6): глав %2, блоков %3, записей %4, рубрик %5\n")
                 .arg(QFileInfo(source).fileName()).arg(tabulation.chapters.size()).arg(tabulation.blocks.size())
                 .arg(tabulation.entries.size()).arg(tabulation.categories.size())
                 .arg(core::encodingName(tabulation.encoding));
    return 0;
}

// Builds the full-text search index anew (and the patient search indexes a file lacks), in one
// transaction, saying how far it is.
int reindex(const QString& path)
{
    // An explicit check gives its own message and also rejects a folder.
    if (!QFileInfo(path).isFile())
        throw std::runtime_error(QStringLiteral("Файла %1 нет").arg(path).toStdString());
    dbtools::SqliteFile db(path, false);
    requireTables(db, path, {QStringLiteral("fmain"), QStringLiteral("fdata")});
    QElapsedTimer timer;
    timer.start();
    // shown/10 starts at 0 because -1/10 truncates to 0. A line is printed whenever the percent
    // enters a new tens band, so 0–9% prints nothing, and then 10%, 20%, …, 100% each print once.
    int shown = -1;
    dbtools::inTransaction(db, [&] {
        data::patientsearch::buildIndexes(db.handle());
        data::fulltext::buildIndex(db.handle(), [&](qint64 done, qint64 total) {
            // A total of 0 counts as 100%, which avoids dividing by zero.
            const int percent = total > 0 ? int(done * 100 / total) : 100;
            if (percent / 10 != shown / 10) {
                out() << QStringLiteral("Индекс поиска: %1%\n").arg(percent) << Qt::flush;
                shown = percent;
            }
            return true;
        });
    });
    // elapsed() is in milliseconds and is shown in seconds with one decimal.
    out() << QStringLiteral("Индекс поиска построен за %1 с: %2\n").arg(timer.elapsed() / 1000.0, 0, 'f', 1).arg(path);
    return 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    core::keepNewFilesPrivate();  // the practice's files are the physician's alone
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Создание базы программы и загрузка классификаций.\n"
        "  make-db create OUT.sqlite [--resources ПАПКА] [--icd10-dir ПАПКА]\n"
        "  make-db icd10 БАЗА.sqlite РЕЕСТР.csv|ПАПКА   (комментарии врача сохраняются)\n"
        "  make-db icd11 БАЗА.sqlite ФАЙЛ.txt [--force] (простая табуляция ВОЗ)\n"
        "  make-db reindex БАЗА.sqlite                  (индекс поиска по тексту заново)"));
    parser.addHelpOption();
    // The default resources folder comes from a build-time macro.
    const QCommandLineOption resources(QStringLiteral("resources"), QStringLiteral("Папка schema.sql и seed/"),
                                       QStringLiteral("папка"), QStringLiteral(QUORVALE_RESOURCES_DB));
    const QCommandLineOption icd10Dir(QStringLiteral("icd10-dir"), QStringLiteral("Папка реестра МКБ-10 (по умолчанию icd10 в папке --resources)"),
                                      QStringLiteral("папка"));
    const QCommandLineOption force(QStringLiteral("force"),
                                   QStringLiteral("Загрузить МКБ-11, даже если в файле нет большей части глав базы"));
    parser.addOptions({resources, icd10Dir, force});
    parser.addPositionalArgument(QStringLiteral("команда"), QStringLiteral("create, icd10, icd11 или reindex"));
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    // Each command requires an exact number of positional arguments; any other combination prints
    // help to stderr and exits 2.
    try {
        if (command == u"create" && args.size() == 2)
            return create(args.at(1), parser.value(resources), parser.value(icd10Dir));
        if (command == u"icd10" && args.size() == 3)
            return loadIcd10(args.at(1), args.at(2));
        if (command == u"icd11" && args.size() == 3)
            return loadIcd11(args.at(1), args.at(2), parser.isSet(force));
        if (command == u"reindex" && args.size() == 2)
            return reindex(args.at(1));
        err() << parser.helpText();
        return 2;
    } catch (const data::DbError& e) {
        // The search indexes are built by the data layer, which reports in SQLite's words.
        const QString text = e.sqliteCode() ? dbtools::sqliteFailureText(e.sqliteCode(), args.value(1), e.message())
                                            : e.message();
        err() << QStringLiteral("Ошибка: ") << text << '\n';
        return 1;
    } catch (const std::exception& e) {
        err() << QStringLiteral("Ошибка: ") << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
}
