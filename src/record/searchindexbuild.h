#pragma once
#include "data/searchindexworker.h"

#include <QString>

namespace data {
class Connection;
}

// The search indexes as the windows show them: the program builds what a file lacks in the
// background (data::SearchIndexWorker) and says how far it is.

bool hasFullTextIndex(const data::Connection& connection);
// The index is absent or its build stopped before the end.
bool fullTextIndexUnfinished(const data::Connection& connection);
// "Индекс поиска: 34 %" while the full-text index is being built; empty otherwise.
QString searchIndexProgressText(const data::SearchIndexWorker::Status& status);
