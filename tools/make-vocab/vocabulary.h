#pragma once
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

namespace core::spelling {
class Speller;
}

namespace vocab {

// How a source file holds its text.
enum class SourceKind {
    Table,      // tab-separated with a header line ("#" lines are comments); every cell
    Registry,   // the ICD-10 registry: ";"-separated, the title column only
    Icd11,      // the ICD-11 tabulation: tab-separated, the title column only
    Template,   // a document script: "#" comments, each line a command and its text
};

SourceKind kindOf(const QString& path, const QByteArray& firstLine);

// The words of one source worth a dictionary (the spelling rules' words), lower-cased.
QSet<QString> collectWords(const QByteArray& content, SourceKind kind);

// The words `russian` does not know ("ё" read as "е" as well), sorted; all of them without it.
QStringList unknownWords(const QSet<QString>& words, core::spelling::Speller* russian);

// A Hunspell word list and its affix file (no affixes: every form is listed).
QByteArray dicText(const QStringList& words);
QByteArray affText();

}  // namespace vocab
