#pragma once
#include "sqlitefile.h"

#include <QList>
#include <utility>
#include <QString>
#include <QStringList>

namespace core {
struct Icd10Tree;
struct Icd11Tabulation;
}

namespace dbtools {

struct BuildSources {
    QString schemaFile;    // schema.sql
    QString seedDir;       // <table>.tsv handbooks and icd11.txt
    QString icd10Dir;      // folder of the official ICD-10 registry
};

// Where the source tree keeps the database sources; an empty `icd10Dir` is the registry kept
// beside them (icd10/).
BuildSources sourcesIn(const QString& resourcesDbDir, const QString& icd10Dir);

struct Icd10Import {
    int chapters = 0, blocks = 0, codes = 0, withdrawn = 0;
    int commentsKept = 0;     // physician's comments carried onto the new rows
    int orphansKept = 0;      // commented codes gone from the registry, kept with their comment
    int ownRowsKept = 0;      // rows the physician added (own codes, own names of a code), kept whole
};

// The registry's newest .csv in `dir` (highest version in the file name), or empty.
QString findIcd10Registry(const QString& dir);

// Builds a new database at `path` (it must not exist): written beside it first and renamed
// into place only when complete, so a failed build never leaves a half-made file.
// Returns lines for the build log.
QStringList createDatabase(const QString& path, const BuildSources& sources);

// Replaces cl1..cl3 by the registry, keeping the physician's comments by code and every row the
// physician added as it was. The caller wraps it in a transaction, like the other loaders.
Icd10Import importIcd10(SqliteFile& db, const core::Icd10Tree& tree);
// Replaces icd110..icd113 by the tabulation. A tabulation without more than half of the chapters
// the database holds is taken for a damaged file and refused, unless `force`.
void importIcd11(SqliteFile& db, const core::Icd11Tabulation& tabulation, bool force = false);

// Loads a seed table: first line the column names, then one row a line, tab-separated;
// "\n", "\t" and "\\" stand for a line break, a tab and a backslash; an empty field is NULL;
// lines starting with '#' are comments. Returns the number of rows.
int loadSeedTable(SqliteFile& db, const QString& table, const QString& tsvPath);

// Row counts of every table, in the order the schema creates them.
QList<std::pair<QString, qint64>> tableCounts(SqliteFile& db);

QByteArray readFileOrThrow(const QString& path);

}  // namespace dbtools
