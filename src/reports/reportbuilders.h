#pragma once
#include "reports/reportlayout.h"

#include <QString>

namespace widgets {
class MessageService;
}

namespace reports {

class WordDocument;

// Everything the three documents print, read once when a build starts: the patient row, the
// diary row, the report lines of the settings and the choices of the report window.
struct ReportData {
    // Patient (fmain).
    QString fam, name1, name2, birthday, icd10, dsMain, cure, conclusion;
    QString weight, height, bmi;
    QString ptnmb, phone, city, adress, work;
    // Current diary record (fdata): pressure and heart rate.
    QString p1, p2, p3;
    QString age;
    // Settings.
    QString dir;  // program folder, with its trailing separator
    QString titlePage;
    QString title10, title20, title30, foot10, foot20;
    bool isGraphTitle = false;
    QString fileGraphTitle;
    QString drName, drTitle;
    // Report window.
    bool cbxICD = true, cbxDsMain = true, cbxCure = true, cbxBP = true, cbxWeight = true, cbxRecomend = true;
    bool cbxSign = false;
    QString edGraphPic;
    QString fntName = QStringLiteral("Times New Roman");
    int fntSize = 12;
    // The moment of the build: short date, and the date with hours and minutes.
    QString date, dateTime;

    QString fullName() const { return fam + u' ' + name1 + u' ' + name2; }
    // The header picture is used when chosen and present.
    bool graphicHeader() const;
    // A signature picture is chosen (it may still be missing on disk).
    bool signaturePicture() const { return cbxSign && !edGraphPic.trimmed().isEmpty(); }
    QString signaturePath() const { return dir + edGraphPic.trimmed(); }
    // The title page template: the configured name inside the program folder (or a full path).
    QString templatePath() const;
};

// Word path. Each fills `doc` with one document; false when the document could not be made
// (its message was shown), and the build stops there.
bool BuildWordTitle(const ReportData& d, WordDocument& doc, widgets::MessageService& messages);
bool BuildWordReport(const ReportData& d, WordDocument& doc, widgets::MessageService& messages);
bool BuildWordBlank(const ReportData& d, WordDocument& doc, widgets::MessageService& messages);

// Preview path. Each clears `report` and lays out its one page.
void BuildFastTitle(const ReportData& d, ReportLayout& report);
void BuildFastReport(const ReportData& d, ReportLayout& report);
void BuildFastBlank(const ReportData& d, ReportLayout& report);

}  // namespace reports
