/*
 * Adds unicode_like to a connection: the pattern is folded by core::foldedPattern and kept as
 * SQLite auxiliary data on argument 0, and each value is tested against it with core::likeMatches.
 */
#include "data/unicodelike.h"

#include "core/icdsearch.h"
#include "data/connection.h"

#include <sqlite3.h>

namespace data {

namespace {

// A folded pattern is kept with the statement, so a search over many rows folds it once.
struct FoldedPattern {
    std::u32string text;
};

void deletePattern(void* p) { delete static_cast<FoldedPattern*>(p); }

QString textOf(sqlite3_value* v)
{
    const auto* bytes = static_cast<const char16_t*>(sqlite3_value_text16(v));
    // The byte count is taken after the UTF-16 text, so it counts that text; halving it gives
    // UTF-16 code units. No text gives an empty string.
    const int size = sqlite3_value_bytes16(v) / 2;
    return bytes ? QString(reinterpret_cast<const QChar*>(bytes), size) : QString();
}

void unicodeLikeFunction(sqlite3_context* context, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    auto* pattern = static_cast<FoldedPattern*>(sqlite3_get_auxdata(context, 0));
    if (!pattern) {
        pattern = new FoldedPattern{core::foldedPattern(textOf(argv[0]))};
        // SQLite now owns the object and calls deletePattern when it drops it.
        sqlite3_set_auxdata(context, 0, pattern, &deletePattern);
        // SQLite may have dropped it at once (a pattern that is not constant): ask again.
        pattern = static_cast<FoldedPattern*>(sqlite3_get_auxdata(context, 0));
    }
    const QString value = textOf(argv[1]);
    // When SQLite kept no folded pattern, the pattern is folded again for this call only.
    const bool match = pattern ? core::likeMatches(pattern->text, value)
                               : core::likeMatches(core::foldedPattern(textOf(argv[0])), value);
    sqlite3_result_int(context, match ? 1 : 0);
}

}  // namespace

void registerUnicodeLike(Connection& connection)
{
    const int rc = sqlite3_create_function_v2(connection.handle(), "unicode_like", 2,
                                              SQLITE_UTF16 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                              &unicodeLikeFunction, nullptr, nullptr, nullptr);
    // The function name is passed as the error's context.
    if (rc != SQLITE_OK)
        connection.raise(rc, QStringLiteral("unicode_like"));
}

}  // namespace data
