#pragma once
#include <QString>

class QWidget;
namespace data {
class Connection;
}

// Building the search indexes on an open database, in one transaction, behind a
// progress dialog that shows the time left and can be cancelled (then nothing changes).
enum class IndexBuild { Present, Built, Cancelled, Failed, ReadOnly };

// Builds the index when the database lacks it; `error` gets the reason of a failure.
IndexBuild ensureFullTextIndex(data::Connection& connection, QWidget* parent, QString* error = nullptr);
// Builds it whether present or not.
IndexBuild rebuildFullTextIndex(data::Connection& connection, QWidget* parent, QString* error = nullptr);
bool hasFullTextIndex(const data::Connection& connection);
// Makes the indexes the patient search scans when the database lacks them (an older file).
IndexBuild ensurePatientSearchIndexes(data::Connection& connection, QWidget* parent, QString* error = nullptr);
