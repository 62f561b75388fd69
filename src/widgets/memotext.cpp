#include "widgets/memotext.h"

#include <QTextDocument>

namespace widgets {

QString memoText(const QTextDocument& document)
{
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

}  // namespace widgets
