#pragma once
#include <QString>

namespace reports {
class WordDocument;
}

// Plays a document description, one command a line, on a new WordDocument. The commands are
// the typist's operations of the document layer:
//   margins TOP BOTTOM LEFT RIGHT    page margins, points
//   pagesize WIDTH HEIGHT            paper size, points      page      starts a new page
//   font NAME | size N | bold on|off | italic on|off
//   align left|center|right|justify | linespacing N | indent N | before N | after N
//   t TEXT      types TEXT               p TEXT    types TEXT and ends the paragraph
//   br          ends the paragraph       rule X1 X2 DY WEIGHT   a line DY below the insertion point
//   footer | body                        the story typed into
// "#" starts a comment line; blank lines are ignored. Returns false with "file:line: reason".
bool playDocumentScript(const QString& scriptPath, reports::WordDocument& doc, QString* error);
