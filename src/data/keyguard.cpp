/*
 * Adds triggers on fmain and fdata that abort an insert or a key update whose new key already
 * belongs to another row. All of them are created in one transaction, and only on an open,
 * writable connection that lacks any of them.
 */
#include "data/keyguard.h"

#include "data/connection.h"
#include "data/sqlitequery.h"
#include "data/storing.h"

namespace data {

namespace {

struct Guarded {
    const char* table;
    const char* key;
};

constexpr Guarded kGuarded[] = {{"fmain", "number"}, {"fdata", "number1"}};

// RAISE takes a literal only.
constexpr const char* kRefusal = "Номер уже занят другой записью: записи меняют командой UPDATE, а не вставкой поверх";

QString insertTrigger(const Guarded& g) { return QStringLiteral("%1_key_kept_bi").arg(QLatin1String(g.table)); }
QString updateTrigger(const Guarded& g) { return QStringLiteral("%1_key_kept_bu").arg(QLatin1String(g.table)); }

bool installed(Connection& connection)
{
    for (const Guarded& g : kGuarded) {
        // One missing trigger of the four counts as not installed, so all are issued again; IF NOT
        // EXISTS leaves the ones present untouched.
        if (!inSchema(connection.handle(), insertTrigger(g)) || !inSchema(connection.handle(), updateTrigger(g)))
            return false;
    }
    return true;
}

void install(Connection& connection, const Guarded& g)
{
    const QString table = QLatin1String(g.table);
    const QString key = QLatin1String(g.key);
    const QString taken = QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2 = new.%2)").arg(table, key);
    const QString refuse = QStringLiteral("BEGIN SELECT RAISE(ABORT, '%1'); END").arg(QString::fromUtf8(kRefusal));
    connection.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 BEFORE INSERT ON %2 WHEN new.%3 IS NOT NULL AND %4 %5")
                        .arg(insertTrigger(g), table, key, taken, refuse));
    // The update trigger fires only when the key changes. Rewriting other columns, or setting the
    // key to its current value, never finds the row's own key in the EXISTS test.
    connection.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 BEFORE UPDATE OF %2 ON %3 WHEN new.%2 IS NOT old.%2 AND %4 %5")
                        .arg(updateTrigger(g), key, table, taken, refuse));
}

}  // namespace

bool ensureKeyGuard(Connection& connection)
{
    if (!connection.isOpen() || connection.isReadOnly() || installed(connection))
        return false;
    inOneTransaction(connection, [&] {
        for (const Guarded& g : kGuarded)
            install(connection, g);
    });
    return true;
}

}  // namespace data
