// The program's own icons: tool-bar commands, the 28 record kinds and the patient marks.
#pragma once

#include <QIcon>
#include <QString>

namespace widgets {

inline constexpr int kRecordKindIconCount = 28;
inline constexpr int kMarkIconCount = 10;

// Icon of a tool-bar or menu command by its file base name, e.g. "calculator";
// a null icon when no such picture exists.
QIcon commandIcon(const QString& name);

// Icon of record kind `index` (0..27, the fixed order of the kind list); null outside.
QIcon recordKindIcon(int index);

// Icon of patient mark `code` (0..9); null for 10 ("пусто") and any other value.
QIcon markIcon(int code);

}  // namespace widgets
