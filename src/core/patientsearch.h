#pragma once
#include <QString>

namespace core {

// The patient search: which column each entry of the field list looks in and how the typed
// text is prepared for it.
inline constexpr int kSearchFieldCount = 5;
// Longer than any diagnosis worth finding; SQLite refuses patterns far longer than this anyway.
inline constexpr int kMaxSearchTextLength = 200;

struct SearchField {
    const char* label;
    const char* column;
};

const SearchField& searchField(int index);

enum class SearchStart { EnterKey, Button };

// Trimmed, first letter upper case, the rest lower case (any alphabet): how surnames and towns
// are stored.
QString capitalized(const QString& text);

// The text as the search uses it: surnames always capitalised; towns capitalised when the search
// was started with Enter; diagnosis, code and age as typed.
QString preparedSearchText(int field, const QString& typed, SearchStart start);

}  // namespace core
