#pragma once

class QWidget;

namespace widgets {

// Hands every grid cell still being typed into under `window` to its record, then closes the
// editor: a tool button or closing the window takes no focus, so nothing else would.
void commitOpenEditors(QWidget* window);

}  // namespace widgets
