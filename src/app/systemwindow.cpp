/*
 * Shows a read-only two-column table of system figures. FormCreate reads platform information for
 * `drivePath`, rows turns it into label and value pairs, and addRow appends each pair and resizes
 * the dialog to show every row.
 */
#include "app/systemwindow.h"

#include <QHeaderView>
#include <QLocale>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Empty for a negative count. Otherwise divides by 2^shift and keeps one decimal in the default
// locale's format: 8589934592 bytes with shift 30 gives 8.0 followed by the unit.
QString amount(qint64 bytes, int shift, const QString& unit)
{
    if (bytes < 0)
        return {};
    return QLocale().toString(double(bytes) / double(qint64(1) << shift), 'f', 1) + unit;
}

}  // namespace

TfmSys::TfmSys(const QString& drivePath, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmSys"));
    setWindowTitle(QStringLiteral("Системная информация"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    vlSys = new QTableWidget(this);
    vlSys->setObjectName(QStringLiteral("vlSys"));
    vlSys->setColumnCount(2);
    vlSys->setHorizontalHeaderLabels({QStringLiteral("Показатель"), QStringLiteral("Значение")});
    vlSys->verticalHeader()->hide();
    vlSys->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vlSys->setSelectionBehavior(QAbstractItemView::SelectRows);
    vlSys->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(vlSys);
    FormCreate(drivePath);
}

QList<QPair<QString, QString>> TfmSys::rows(const platform::SystemInfo& info)
{
    QString board;
    // Empty only when both parts are empty. Otherwise "vendor(name)", so a lone name shows as
    // "(name)".
    if (!info.boardVendor.isEmpty() || !info.boardName.isEmpty())
        board = info.boardVendor + QLatin1Char('(') + info.boardName + QLatin1Char(')');
    return {
        {QStringLiteral("Ресурcы RAM памяти"), amount(info.totalMemory, 30, QStringLiteral(" Гб"))},
        {QStringLiteral("Занято RAM программой"), amount(info.processMemory, 20, QStringLiteral(" Мб"))},
        {QStringLiteral("Свободно на диске"), amount(info.diskFree, 30, QStringLiteral(" Гб"))},
        {QStringLiteral("Ресурсы диска"), amount(info.diskTotal, 30, QStringLiteral(" Гб"))},
        {QStringLiteral("Процессор"), info.processor},
        {QStringLiteral("Материнская плата"), board},
        {QStringLiteral("Операционная система"), info.systemName},
        {QStringLiteral("Версия системы"), info.systemBuild},
    };
}

void TfmSys::FormCreate(const QString& drivePath)
{
    // Key column fixed at 165; the value column stretches to the rest.
    vlSys->setColumnWidth(0, 165);
    for (const auto& [key, value] : rows(platform::readSystemInfo(drivePath)))
        addRow(key, value);
}

void TfmSys::addRow(const QString& key, const QString& value)
{
    // Each row goes at the end, so rows keep the order rows() gives.
    const int row = vlSys->rowCount();
    vlSys->insertRow(row);
    vlSys->setItem(row, 0, new QTableWidgetItem(key));
    auto* item = new QTableWidgetItem(value);
    // The tooltip shows values too long for the column.
    item->setToolTip(value);
    vlSys->setItem(row, 1, item);
    // Every row in sight: the window grows with what the program adds.
    int height = vlSys->horizontalHeader()->sizeHint().height() + 2 * vlSys->frameWidth();
    for (int r = 0; r < vlSys->rowCount(); ++r)
        height += vlSys->rowHeight(r);
    vlSys->setMinimumHeight(height);
    // Width fixed at 620 and height taken from the new size hint, so after the last of the eight
    // rows the dialog fits them all.
    setFixedSize(620, sizeHint().height());
}
