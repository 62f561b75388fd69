#pragma once
#include <QString>

namespace core {

// The 28 diary record kinds in their fixed order: pick lists, filters and icons use this index.
struct RecordKind {
    const char* code;
    const char* filterCaption;  // as the filter boxes show it
    const char* gridCaption;    // as the diary grids show it
};

inline constexpr int kRecordKindCount = 28;
// The filter boxes add this entry after the kinds: no filter.
inline constexpr int kAllRecordsIndex = 28;
inline constexpr const char* kAllRecordsCaption = "все записи";

const RecordKind& recordKind(int index);
// -1 for an unknown code.
int recordKindIndex(const QString& code);
// The grid caption of a stored code; an unknown code is shown as it is.
QString recordKindCaption(const QString& code);

// Patient marks 0..9; 10 means no mark.
inline constexpr int kNoMark = 10;
QString markCaption(int code);

// "select * from fdata where type1='ecg'" for a kind, the unfiltered newest-first text for "all".
QString diaryFilterSql(int index);
inline constexpr const char* kDiaryNewestFirstSql = "select * from fdata order by dateinvest desc";

// A text as an SQL string literal, quotes doubled.
QString sqlQuoted(const QString& text);

}  // namespace core
