#pragma once
#include "data/connection.h"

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

private:
    Connection connection_;
};

}  // namespace data
