// gen-practice OUT.sqlite [patients] [records]: a large synthetic practice for measuring the
// program on realistic volumes (default 100,000 patients and 1,000,000 diary records).
#include "core/privatefiles.h"
#include "dbbuilder.h"
#include "practicegenerator.h"
#include "data/changehistory.h"
#include "data/fulltextindex.h"
#include "data/statisticssummary.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char* argv[])
{
    core::keepNewFilesPrivate();  // the practice's files are the physician's alone
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Создание большой учебной практики для замеров."));
    parser.addHelpOption();
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("Взять за основу копию этой базы"),
                                  QStringLiteral("файл"));
    const QCommandLineOption resources(QStringLiteral("resources"), QStringLiteral("Папка schema.sql и seed/"),
                                       QStringLiteral("папка"), QStringLiteral(QUORVALE_RESOURCES_DB));
    const QCommandLineOption icd10Dir(QStringLiteral("icd10-dir"), QStringLiteral("Папка реестра МКБ-10"),
                                      QStringLiteral("папка"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Начальное число генератора"),
                                  QStringLiteral("число"), QStringLiteral("20240421"));
    parser.addOptions({from, resources, icd10Dir, seed});
    parser.addPositionalArgument(QStringLiteral("OUT.sqlite"), QStringLiteral("Новый файл базы"));
    parser.addPositionalArgument(QStringLiteral("patients"), QStringLiteral("Пациентов (100000)"));
    parser.addPositionalArgument(QStringLiteral("records"), QStringLiteral("Записей дневника (1000000)"));
    parser.process(app);
    QTextStream out(stdout), err(stderr);
    const QStringList args = parser.positionalArguments();
    bool okPatients = true, okRecords = true;
    const int patients = args.size() > 1 ? args.at(1).toInt(&okPatients) : 100000;
    const qint64 records = args.size() > 2 ? args.at(2).toLongLong(&okRecords) : 1000000;
    if (args.isEmpty() || args.size() > 3 || !okPatients || !okRecords || patients < 0 || records < 0) {
        err << parser.helpText();
        return 2;
    }
    const QString path = args.at(0);
    bool ours = false;  // a file this run made is removed again when the run fails
    try {
        QElapsedTimer timer;
        timer.start();
        if (QFileInfo::exists(path))
            throw std::runtime_error(QStringLiteral("Файл %1 уже есть: выберите новое имя").arg(path).toStdString());
        ours = true;
        if (parser.isSet(from)) {
            if (!QFile::copy(parser.value(from), path))
                throw std::runtime_error(
                    QStringLiteral("Не удалось скопировать %1 в %2").arg(parser.value(from), path).toStdString());
            QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        } else {
            dbtools::createDatabase(path, dbtools::sourcesIn(parser.value(resources), parser.value(icd10Dir)));
        }
        {
            dbtools::SqliteFile db(path, false);
            db.exec(QStringLiteral("PRAGMA synchronous = OFF; PRAGMA cache_size = -262144"));
            // Filled without the search index, as an older practice would be: the program builds
            // it on first open (or make-db reindex).
            data::fulltext::dropIndex(db.handle());
            dbtools::PracticeGenerator(db, parser.value(seed).toUInt(), QDate::currentDate())
                .generate(patients, records);
            // The generator's own numbering is no physician's change: the practice starts with
            // an empty history.
            if (data::history::hasHistory(db.handle()))
                db.exec(QStringLiteral("DELETE FROM fmain_history; DELETE FROM fdata_history"));
            // A copy of an older practice has no statistics summary yet; a new file's triggers kept it.
            dbtools::inTransaction(db, [&] { data::statsummary::build(db.handle()); });
            for (const auto& [table, count] : dbtools::tableCounts(db)) {
                if (table == u"fmain" || table == u"fdata")
                    out << table << ": " << count << '\n';
            }
        }
        out << QStringLiteral("Готово за %1 с: %2\n").arg(timer.elapsed() / 1000.0, 0, 'f', 1).arg(path);
        return 0;
    } catch (const std::exception& e) {
        err << QStringLiteral("Ошибка: ") << QString::fromUtf8(e.what()) << '\n';
        if (ours)
            QFile::remove(path);
        return 1;
    }
}
