#pragma once
#include "data/connection.h"

#include <functional>

namespace data {

// The free-query window's own connection to the database in use. It only reads: whatever the
// physician types, a statement that would change the file, its settings or attach another file
// is refused before it runs, so nothing bypasses the program's own storing.
class QueryConnection {
public:
    // Opens `path` (throws DbError); the connection then refuses every change.
    void open(const QString& path);
    void close() { connection_.close(); }
    bool isOpen() const { return connection_.isOpen(); }
    Connection& connection() { return connection_; }

    // Throws DbError with a message for the physician when `sql` is not a plain reading
    // statement or does not compile.
    void requireReadOnly(const QString& sql);

    static QString refusedText();

    // Asked now and then while a statement runs; returning false stops it, and the statement
    // then fails with an error for which wasCancelled() is true. Empty: nothing is asked.
    void setKeepGoing(std::function<bool()> keepGoing);
    static bool wasCancelled(const std::exception& e);

private:
    void connectVirtualTables();
    static int progress(void* self);

    Connection connection_;
    std::function<bool()> keepGoing_;
};

}  // namespace data
