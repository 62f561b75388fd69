#pragma once
#include <QDialog>

#include "platform/systeminfo.h"

class QTableWidget;

// "Системная информация": memory, disk, processor, mainboard and system of this machine.
class TfmSys : public QDialog {
    Q_OBJECT
public:
    // `drivePath`: a path on the disk whose space is shown (the program's folder).
    explicit TfmSys(const QString& drivePath, QWidget* parent = nullptr);

    QTableWidget* vlSys = nullptr;

    // The eight rows (key, value) for the figures read.
    static QList<QPair<QString, QString>> rows(const platform::SystemInfo& info);
    // One more row below the figures, for what the program itself has to say.
    void addRow(const QString& key, const QString& value);

private:
    void FormCreate(const QString& drivePath);
};
