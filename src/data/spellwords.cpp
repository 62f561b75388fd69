/*
 * Keeps the physician's added words in the spellword table. load() creates the table when the file
 * can be written and reads the words in order. add() inserts one word and registers a rollback
 * callback that queues the word in waiting_ and arms a timer. storeWhenFree() retries every
 * kRetryMs until no transaction is open, then adds each queued word again and queues anew those
 * the file refuses.
 */
#include "data/spellwords.h"

#include "data/connection.h"
#include "data/dberror.h"
#include "data/storing.h"

#include <QPointer>
#include <QTimer>

namespace data {

namespace {

// UNIQUE together with INSERT OR IGNORE makes adding a word that is already stored do nothing.
const QString kCreate = QStringLiteral("CREATE TABLE IF NOT EXISTS spellword (word TEXT NOT NULL UNIQUE)");
constexpr int kRetryMs = 1000;

}  // namespace

SpellWords::SpellWords(Connection& connection, QObject* parent) : QObject(parent), connection_(connection) {}

QStringList SpellWords::load()
{
    QStringList words;
    if (!connection_.isOpen())
        return words;
    // A DbError during creating or reading keeps the words read up to that point.
    try {
        if (!connection_.isReadOnly())
            inOneTransaction(connection_, [this] { connection_.exec(kCreate); });
        Statement read(connection_, QStringLiteral("SELECT word FROM spellword ORDER BY word"));
        while (read.step())
            words.append(read.column(0).toString());
    } catch (const DbError&) {
        // An older file that cannot be changed now: checking works, added words last this run.
    }
    return words;
}

void SpellWords::add(const QString& word)
{
    inOneTransaction(connection_, [this, &word] {
        connection_.exec(kCreate);
        Statement insert(connection_, QStringLiteral("INSERT OR IGNORE INTO spellword (word) VALUES (?)"));
        insert.bind(1, word);
        insert.step();
    });
    // QPointer, so a rollback that comes after this object is deleted does nothing.
    QPointer<SpellWords> self(this);
    connection_.onRollback([self, word] {
        if (!self)
            return;
        self->waiting_.append(word);
        QTimer::singleShot(kRetryMs, self, &SpellWords::storeWhenFree);
    });
}

void SpellWords::storeWhenFree()
{
    if (waiting_.isEmpty())
        return;
    if (!connection_.isOpen())
        return;  // the file is gone; nothing to store into
    // While a transaction is open, an add would join it and could be rolled back again, so the
    // retry waits until none is open.
    if (connection_.inTransaction()) {
        QTimer::singleShot(kRetryMs, this, &SpellWords::storeWhenFree);
        return;
    }
    // waiting_ is emptied first, because each add() registers a rollback callback that may append
    // to it again.
    const QStringList words = std::exchange(waiting_, {});
    for (const QString& word : words) {
        try {
            add(word);
        } catch (const DbError&) {
            waiting_.append(word);
        }
    }
    if (!waiting_.isEmpty())
        QTimer::singleShot(kRetryMs, this, &SpellWords::storeWhenFree);
}

}  // namespace data
