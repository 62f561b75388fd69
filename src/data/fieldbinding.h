#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>

class QWidget;

class QTextDocument;

namespace data {

class Dataset;

// Binds one edit control to one column of a dataset's current row: the control shows the
// value, and typing puts the dataset into edit state and sets the field. Works with QLineEdit,
// QPlainTextEdit, QTextEdit (plain text), QComboBox (its text) and QCheckBox (0/1).
class FieldBinding : public QObject {
    Q_OBJECT
public:
    FieldBinding(Dataset& dataset, const QString& field, QWidget* editor);

    QString field() const { return field_; }
    QWidget* editor() const { return editor_; }
    // Shows the current value again (the dataset signals call this on their own).
    void load();

signals:
    // Storing the typed value failed; the text is for the user.
    void failed(const QString& message);

private:
    void store(const QVariant& value);
    QVariant fromText(const QString& text) const;
    QString withStoredLineEnds(const QString& edited) const;
    static QString withoutCarriageReturns(QString text);
    QString toText(const QVariant& value) const;
    void setEditable(bool on);
    // Shows a memo's new text by changing only what differs; false when it must be replaced.
    bool loadMemo(QTextDocument& document, const QString& text);

    Dataset& dataset_;
    QString field_;
    QPointer<QWidget> editor_;
    bool loading_ = false;
    bool otherRow_ = false;  // the row shown is another one since the last load
};

}  // namespace data
