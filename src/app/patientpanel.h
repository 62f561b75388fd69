#pragma once
#include <QGroupBox>

class QLineEdit;
class QPlainTextEdit;
class DateFieldBinding;
namespace data {
class Dataset;
}
namespace widgets {
class MessageService;
}

// The current patient's main data beside the list, edited in place: typing puts the patient row
// into edit state, moving to another patient posts it.
class PatientPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit PatientPanel(QWidget* parent = nullptr);
    void bind(data::Dataset& patients, widgets::MessageService& messages);
    // Stores a date still being typed, before the row is posted.
    void commitTypedDates();

private:

    struct Edit {
        QWidget* editor;
        QString field;
        bool isDate;
    };
    QList<Edit> edits_;
    QList<DateFieldBinding*> dateBindings_;
};
