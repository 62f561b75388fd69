/*
 * Keeps a fixed table of search fields, each pairing a shown label with the column it searches. It
 * also prepares the typed text before a search. Surnames are capitalised, and towns are
 * capitalised when the search starts with Enter, so they match how those values are stored.
 */
#include "core/patientsearch.h"

#include <array>

namespace core {

namespace {

constexpr std::array<SearchField, kSearchFieldCount> kFields{{
    {"Фамилия пациента", "fam"},
    {"Диагноз", "ds_main"},
    {"Код МКБ", "icd10"},
    {"Возраст пациента", "age"},
    {"Место проживания", "city"},
}};

// Positions in kFields; reordering the table must move these indices with it.
constexpr int kSurname = 0;
constexpr int kTown = 4;

}  // namespace

// std::array::at throws std::out_of_range for an index outside 0..kSearchFieldCount-1.
const SearchField& searchField(int index) { return kFields.at(std::size_t(index)); }

QString capitalized(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return t;
    return t.left(1).toUpper() + t.mid(1).toLower();
}

QString preparedSearchText(int field, const QString& typed, SearchStart start)
{
    if (field == kSurname || (field == kTown && start == SearchStart::EnterKey))
        return capitalized(typed);
    return typed;
}

}  // namespace core
