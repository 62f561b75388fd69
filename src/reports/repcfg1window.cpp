/*
 * A modal dialog that edits the report's header lines, header picture, signature lines, footer
 * lines and report font. Each showing the program makes refills the fields from the shared
 * settings. btnOKClick writes the header fields and the two footer lines back to the settings and
 * then accepts. The font button writes straight into the TfmReportCfg passed in, so a font choice
 * stands even if this dialog is closed without accepting. Which header fields are enabled follows
 * the graphic-header check box.
 */
#include "reports/repcfg1window.h"

#include "core/settings.h"
#include "reports/reportcfgwindow.h"
#include "widgets/appcontext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Editable so the user can type a line that is not in the list. NoInsert keeps typed text out of
// the list, and currentText still returns it.
QComboBox* lineBox(const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(420);
    return box;
}

// The edit text is set after the items, because adding items to an empty box selects the first
// one. The text need not be among the items, and an empty list leaves a plain edit field.
void fill(QComboBox* box, const QString& text, const QStringList& items)
{
    box->clear();
    box->addItems(items);
    box->setEditText(text);
}

}  // namespace

TfmRepCfg1::TfmRepCfg1(AppContext& context, TfmReportCfg& report, QWidget* parent)
    : QDialog(parent), context_(context), report_(report)
{
    setObjectName(QStringLiteral("fmRepCfg1"));
    setWindowTitle(QStringLiteral("Формирование отчета"));
    // The default picker edits the font in place and returns false on cancel. On cancel, getFont
    // also hands back the font it was given.
    chooseFont = [this](QFont& font) {
        bool ok = false;
        font = QFontDialog::getFont(&ok, font, this, QStringLiteral("Шрифт отчета"));
        return ok;
    };

    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControl1"));
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("tsTitle"));
    auto* headerForm = new QFormLayout(header);
    cbxGraphTitle = new QCheckBox(header);
    cbxGraphTitle->setObjectName(QStringLiteral("cbxGraphTitle"));
    // Right-to-left layout puts the label on the left of the box.
    cbxGraphTitle->setLayoutDirection(Qt::RightToLeft);
    cbxGraphTitle->setText(QStringLiteral("Графический заголовок:"));
    edGraphTitle = new QLineEdit(header);
    edGraphTitle->setObjectName(QStringLiteral("edGraphTitle"));
    cbxTitle1 = lineBox("cbxTitle1", header);
    cbxTitle2 = lineBox("cbxTitle2", header);
    cbxTitle3 = lineBox("cbxTitle3", header);
    headerForm->addRow(cbxGraphTitle);
    headerForm->addRow(QStringLiteral("Рисунок-заголовок"), edGraphTitle);
    headerForm->addRow(QStringLiteral("Заголовок (1 строка)"), cbxTitle1);
    headerForm->addRow(QStringLiteral("Заголовок (2 строка)"), cbxTitle2);
    headerForm->addRow(QStringLiteral("Заголовок (3 строка)"), cbxTitle3);
    pages->addTab(header, QStringLiteral("Заголовок"));

    auto* sign = new QWidget;
    sign->setObjectName(QStringLiteral("tsSign"));
    auto* signForm = new QFormLayout(sign);
    cbxDocName = lineBox("cbxDocName", sign);
    cbxDocTitle = lineBox("cbxDocTitle", sign);
    cbxFoot1 = lineBox("cbxFoot1", sign);
    cbxFoot2 = lineBox("cbxFoot2", sign);
    signForm->addRow(QStringLiteral("Подпись (Ф.И.О.)"), cbxDocName);
    signForm->addRow(QStringLiteral("Должность, звание"), cbxDocTitle);
    signForm->addRow(QStringLiteral("1 строка нижнего колонтитула"), cbxFoot1);
    signForm->addRow(QStringLiteral("2 строка нижнего колонтитула"), cbxFoot2);
    pages->addTab(sign, QStringLiteral("Подпись"));

    btnOK = new QPushButton(QStringLiteral("Далее"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    BitBtn1 = new QPushButton(QStringLiteral("Шрифт отчета"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    layout->addLayout(buttons);

    // Re-runs the enabling of the header fields on every toggle by the user.
    connect(cbxGraphTitle, &QCheckBox::toggled, this, &TfmRepCfg1::cbxGraphTitleClick);
    connect(btnOK, &QPushButton::clicked, this, &TfmRepCfg1::btnOKClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TfmRepCfg1::BitBtn1Click);
}

void TfmRepCfg1::showEvent(QShowEvent* event)
{
    // Only shows the program makes refill the fields. A spontaneous show, such as a restore from
    // minimized, keeps what the user has typed.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TfmRepCfg1::FormShow()
{
    const core::AppSettings& s = *context_.settings;
    edGraphTitle->setText(s.FileGraphTitle);
    {
        // Signals are blocked so setChecked does not fire the enabling mid-refill. The call below
        // then sets the enabling once, even when the check state did not change.
        const QSignalBlocker quiet(cbxGraphTitle);
        cbxGraphTitle->setChecked(s.isGraphTitle);
    }
    cbxGraphTitleClick();
    fill(cbxTitle1, s.title10, {s.title1, s.title1a});
    fill(cbxTitle2, s.title20, {s.title2, s.title2a});
    fill(cbxTitle3, s.title30, {s.title3, s.title3a});
    // The footer boxes open with the first configured lines, not the current ones.
    fill(cbxFoot1, s.foot1, {s.foot1, s.foot1a, s.foot1b});
    fill(cbxFoot2, s.foot2, {s.foot2, s.foot2a, s.foot2b});
    fill(cbxDocName, s.DrName, {});
    fill(cbxDocTitle, s.DrTitle, {});
}

void TfmRepCfg1::cbxGraphTitleClick()
{
    // A graphic header disables the first two lines and enables the picture path; without it the
    // reverse holds. The third line is printed in both cases, so it stays enabled.
    const bool graphic = cbxGraphTitle->isChecked();
    cbxTitle1->setEnabled(!graphic);
    cbxTitle2->setEnabled(!graphic);
    edGraphTitle->setEnabled(graphic);
    cbxTitle3->setEnabled(true);
}

void TfmRepCfg1::btnOKClick()
{
    // Each box gives its typed or picked text, which may differ from every listed item.
    core::AppSettings& s = *context_.settings;
    s.FileGraphTitle = edGraphTitle->text();
    s.isGraphTitle = cbxGraphTitle->isChecked();
    s.title10 = cbxTitle1->currentText();
    s.title20 = cbxTitle2->currentText();
    s.title30 = cbxTitle3->currentText();
    s.foot10 = cbxFoot1->currentText();
    s.foot20 = cbxFoot2->currentText();
    accept();
}

void TfmRepCfg1::BitBtn1Click()
{
    // The picker starts from the report's current font and size.
    QFont font(report_.FntName);
    font.setPointSize(report_.FntSize);
    // A cancelled choice leaves the report's font unchanged.
    if (!chooseFont(font))
        return;
    report_.FntName = font.family();
    // QFont returns -1 when the size was given in pixels, so only a positive point size replaces
    // the stored one.
    if (font.pointSize() > 0)
        report_.FntSize = font.pointSize();
}
