/*
 * Reduces the data layer's full-text index checks to plain yes or no answers and turns a worker
 * status into a progress line for the windows.
 */
#include "record/searchindexbuild.h"

#include "data/connection.h"
#include "data/fulltextindex.h"

bool hasFullTextIndex(const data::Connection& connection)
{
    // A closed connection or any thrown error counts as false.
    try {
        return connection.isOpen() && data::fulltext::hasIndex(connection.handle());
    } catch (const std::exception&) {
        return false;
    }
}

bool fullTextIndexUnfinished(const data::Connection& connection)
{
    try {
        return connection.isOpen() && data::fulltext::buildNeeded(connection.handle());
    } catch (const std::exception&) {
        return false;
    }
}

QString searchIndexProgressText(const data::SearchIndexWorker::Status& status)
{
    if (status.state != data::SearchIndexWorker::State::Building)
        return {};
    return QStringLiteral("Индекс поиска: %1 %").arg(status.percent);
}
