/*
 * Reads a document description line by line and replays each command on a WordDocument, turning
 * the text script into calls that set page layout, character and paragraph formatting, type text
 * and draw rules. Lines are parsed into a command word and an argument; for number-taking
 * commands, every argument word must parse as a number, in the exact count. The first line that
 * fits no command stops the run with an error naming it.
 */
#include "templatescript.h"

#include "reports/worddocument.h"

#include <QFile>
#include <QStringList>

using reports::WordDocument;

bool playDocumentScript(const QString& scriptPath, WordDocument& doc, QString* error)
{
    QFile file(scriptPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = scriptPath + QStringLiteral(": ") + file.errorString();
        return false;
    }
    // The document is only reset once the file has opened, so a missing script leaves `doc`
    // untouched.
    doc.newDocument();
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString line = lines[n];
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#'))
            continue;
        // The argument is everything after the first space, untrimmed, so "t  x" types " x"; a
        // line with a leading space gives an empty command and is rejected.
        const qsizetype blank = line.indexOf(u' ');
        const QString cmd = blank < 0 ? line.trimmed() : line.left(blank);
        const QString arg = blank < 0 ? QString() : line.mid(blank + 1);
        const QStringList nums = arg.split(u' ', Qt::SkipEmptyParts);
        QList<double> v;
        // An empty argument counts as numeric with no values, so need(0) would pass but need(1)
        // fails.
        bool numeric = true;
        for (const QString& s : nums) {
            bool ok = false;
            v.append(s.toDouble(&ok));
            numeric = numeric && ok;
        }
        auto need = [&](int count) { return numeric && v.size() == count; };
        bool ok = true;
        if (cmd == u"margins" && need(4))
            doc.setPageMargins(v[0], v[1], v[2], v[3]);
        else if (cmd == u"pagesize" && need(2))
            doc.setPageSize(v[0], v[1]);
        else if (cmd == u"page" && arg.isEmpty())
            doc.typeText(QStringLiteral("\f"));
        else if (cmd == u"font" && !arg.isEmpty())
            doc.setFontName(arg.trimmed());
        else if (cmd == u"size" && need(1))
            doc.setFontSize(v[0]);
        else if (cmd == u"bold" && (arg == u"on" || arg == u"off"))
            doc.setBold(arg == u"on");
        else if (cmd == u"italic" && (arg == u"on" || arg == u"off"))
            doc.setItalic(arg == u"on");
        else if (cmd == u"align" && arg == u"left")
            doc.setAlignment(WordDocument::Align::Left);
        else if (cmd == u"align" && arg == u"center")
            doc.setAlignment(WordDocument::Align::Center);
        else if (cmd == u"align" && arg == u"right")
            doc.setAlignment(WordDocument::Align::Right);
        else if (cmd == u"align" && arg == u"justify")
            doc.setAlignment(WordDocument::Align::Justify);
        else if (cmd == u"linespacing" && need(1))
            doc.setLineSpacing(v[0]);
        else if (cmd == u"indent" && need(1))
            doc.setFirstLineIndent(v[0]);
        else if (cmd == u"before" && need(1))
            doc.setSpaceBefore(v[0]);
        else if (cmd == u"after" && need(1))
            doc.setSpaceAfter(v[0]);
        else if (cmd == u"t")
            doc.typeText(arg);
        else if (cmd == u"p")
            doc.typeText(arg + QStringLiteral("\r\n"));
        else if (cmd == u"br" && arg.isEmpty())
            doc.typeText(QStringLiteral("\r\n"));
        else if (cmd == u"rule" && need(4)) {
            // DY is relative to the insertion point: at position 100, "rule 50 500 6 0.5" draws a
            // horizontal line from (50, 106) to (500, 106) with weight 0.5.
            const double y = doc.verticalPosition() + v[2];
            doc.addLine(v[0], y, v[1], y, v[3]);
        } else if (cmd == u"footer" && arg.isEmpty())
            doc.seekFooter();
        else if (cmd == u"body" && arg.isEmpty())
            doc.seekMainDocument();
        else
            ok = false;
        if (!ok) {
            *error = QStringLiteral("%1:%2: не понята строка \"%3\"").arg(scriptPath).arg(n + 1).arg(line);
            return false;
        }
    }
    // The filled document is not saved here; the caller saves it.
    return true;
}
