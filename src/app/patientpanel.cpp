#include "app/patientpanel.h"

#include "data/dataset.h"
#include "data/dberror.h"
#include "data/fieldbinding.h"
#include "data/storing.h"
#include "record/datefieldbinding.h"
#include "widgets/messageservice.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

const QStringList kDateFields{QStringLiteral("BIRTHDAY"), QStringLiteral("DATA_INPUT"), QStringLiteral("DATA_LAST")};

}  // namespace

PatientPanel::PatientPanel(QWidget* parent) : QGroupBox(parent)
{
    setObjectName(QStringLiteral("PanelPatient"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(3);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    layout->addLayout(grid);

    // Two columns of short fields; the referrer, the town and the clinic are often long names,
    // so each has a whole row; then the three long texts.
    constexpr int kWholeRow = -1;
    const struct {
        const char* label;
        const char* field;
        int row, column;
    } lines[] = {
        {"Фамилия", "FAM", 0, 0},            {"Имя", "NAME1", 1, 0},            {"Отчество", "NAME2", 2, 0},
        {"Дата рождения", "BIRTHDAY", 3, 0}, {"Дата ввода", "DATA_INPUT", 4, 0}, {"N карты", "PTNMB", 5, 0},
        {"Работа", "WORK", 0, 1},            {"МКБ", "ICD10", 1, 1},            {"Обновлено ", "DATA_LAST", 2, 1},
        {"Пол", "SEX", 3, 1},                {"Возраст", "AGE", 4, 1},          {"Направитель", "SEND", 6, kWholeRow},
        {"Город/село", "CITY", 7, kWholeRow}, {"Поликлиника", "POLICLINIC", 8, kWholeRow},
    };
    for (const auto& line : lines) {
        auto* label = new QLabel(QString::fromUtf8(line.label), this);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("dbed") + QString::fromLatin1(line.field));
        label->setBuddy(edit);
        const int column = line.column == kWholeRow ? 0 : line.column * 2;
        grid->addWidget(label, line.row, column);
        grid->addWidget(edit, line.row, column + 1, 1, line.column == kWholeRow ? 3 : 1);
        edits_.append({edit, QString::fromLatin1(line.field), kDateFields.contains(QLatin1String(line.field))});
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    for (const auto& [label, field] : {std::pair{"Диагноз", "DS_MAIN"}, std::pair{"Последнее заключение", "CONCLUSION"},
                                       std::pair{"Лечение предыдущее", "cure"}}) {
        layout->addWidget(new QLabel(QString::fromUtf8(label), this));
        auto* memo = new QPlainTextEdit(this);
        memo->setObjectName(QStringLiteral("dbm") + QString::fromLatin1(field).toUpper());
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        layout->addWidget(memo, 1);
        edits_.append({memo, QString::fromLatin1(field), false});
    }
}

void PatientPanel::bind(data::Dataset& patients, data::Connection& connection, widgets::MessageService& messages)
{
    // Queued: the move has ended (the row left is posted) when the store runs.
    connect(&patients, &data::Dataset::currentRowChanged, this,
            [this, &patients, &connection, &messages] { storeLeftPatient(patients, connection, messages); }, Qt::QueuedConnection);
    for (const Edit& edit : edits_) {
        if (edit.isDate)
            dateBindings_ << new DateFieldBinding(patients, edit.field, static_cast<QLineEdit*>(edit.editor), messages);
        else
            connect(new data::FieldBinding(patients, edit.field, edit.editor), &data::FieldBinding::failed, this,
                    [&messages](const QString& message) { messages.error(message); });
    }
}

// What was typed into the patient left is in the file when the move returns, so a crash or a
// power cut afterwards loses nothing; a failure is said, and the change waits for the next move
// or the program's end.
void PatientPanel::storeLeftPatient(data::Dataset& patients, data::Connection& connection, widgets::MessageService& messages)
{
    if (storing_ || !patients.isOpen() || !patients.hasPendingChanges())
        return;
    storing_ = true;
    const auto done = qScopeGuard([this] { storing_ = false; });
    try {
        data::storeTogether(connection, {&patients});
    } catch (const std::exception& e) {
        messages.error(data::errorText(e));
    }
}

void PatientPanel::commitTypedDates()
{
    for (DateFieldBinding* binding : dateBindings_)
        binding->commit();
}
