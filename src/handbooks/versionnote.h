#pragma once
#include <QDialog>
#include <QStringList>

// A small static panel describing which version of a classification the program carries.
class VersionNote : public QDialog {
    Q_OBJECT
public:
    VersionNote(const QString& caption, const QStringList& lines, const QString& icon, QWidget* parent);
};
