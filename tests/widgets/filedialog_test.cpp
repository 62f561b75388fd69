// File-type lists written as "title|patterns|title|patterns" become Qt's dialog filters.
#include "widgets/filedialogservice.h"

#include <gtest/gtest.h>

// Each "title|patterns" pair becomes "title (…)" and the pairs are joined by ";;". Patterns split
// on ';' get lowercase and uppercase copies, while "*.*" stays single.
TEST(FileDialogFilter, EveryPatternOfAnEntryIsOfferedInBothLetterCases)
{
    EXPECT_EQ(widgets::toQtFilter(QStringLiteral("все файлы|*.*|сканы|*.jpg|документы|*.pdf;*.doc;*.docx")),
              QStringLiteral("все файлы (*.*);;сканы (*.jpg *.JPG);;"
                             "документы (*.pdf *.PDF *.doc *.DOC *.docx *.DOCX)"));
    // A mixed-case pattern keeps its own spelling first, then its lowercase and uppercase forms.
    EXPECT_EQ(widgets::toQtFilter(QStringLiteral("Рисунок|*.Jpg")), QStringLiteral("Рисунок (*.Jpg *.jpg *.JPG)"));
}
