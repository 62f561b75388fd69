#include "data/textfunctions.h"

#include "core/icdsearch.h"
#include "data/connection.h"

#include <sqlite3.h>

namespace data {

namespace {

QStringView utf16Of(sqlite3_value* value)
{
    const auto* text = static_cast<const char16_t*>(sqlite3_value_text16(value));
    return text ? QStringView(text, sqlite3_value_bytes16(value) / 2) : QStringView();
}

void ulike(sqlite3_context* context, int, sqlite3_value** args)
{
    if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // The pattern is the same for every row of a search: fold it once and keep it with the
    // statement.
    auto* folded = static_cast<QString*>(sqlite3_get_auxdata(context, 0));
    if (!folded) {
        folded = new QString(core::foldedPattern(utf16Of(args[0])));
        sqlite3_set_auxdata(context, 0, folded, [](void* p) { delete static_cast<QString*>(p); });
        // SQLite may drop it at once; then it is fetched again below.
        folded = static_cast<QString*>(sqlite3_get_auxdata(context, 0));
    }
    const QString pattern = folded ? *folded : core::foldedPattern(utf16Of(args[0]));
    sqlite3_result_int(context, core::likeMatches(pattern, utf16Of(args[1])) ? 1 : 0);
}

}  // namespace

void registerTextFunctions(Connection& connection)
{
    const int rc = sqlite3_create_function_v2(connection.handle(), "ulike", 2,
                                              SQLITE_UTF16 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, ulike,
                                              nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        connection.raise(rc, QStringLiteral("ulike"));
}

}  // namespace data
