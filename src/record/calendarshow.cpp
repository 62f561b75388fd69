/*
 * A calendar dialog whose own navigation bar is hidden and replaced by two arrow pairs, one
 * stepping a month and one a year. Panels above show the month name and year, and a panel below
 * shows the chosen date. Choosing a day refreshes the month and year panels through
 * selectionChanged. The lower panel changes only on activation, on an arrow step or when the
 * window is shown. Each showing made by the program resets the selection to today, and GetDate
 * returns the selected day in the stored form.
 */
#include "record/calendarshow.h"

#include "core/dates.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* arrowButton(Qt::ArrowType arrow, const char* name, const QString& hint)
{
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    button->setToolTip(hint);
    // Auto-repeat lets a held arrow keep stepping.
    button->setAutoRepeat(true);
    return button;
}

QLabel* panel(const char* name)
{
    auto* label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(26);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

}  // namespace

SpinButton::SpinButton(const QString& backHint, const QString& forwardHint, QWidget* parent) : QWidget(parent)
{
    down_ = arrowButton(Qt::LeftArrow, "DownButton", backHint);
    up_ = arrowButton(Qt::RightArrow, "UpButton", forwardHint);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(down_);
    layout->addWidget(up_);
    // Each button's click is forwarded as the widget's own signal, so callers connect to DownClick
    // and UpClick rather than to the buttons.
    connect(down_, &QToolButton::clicked, this, &SpinButton::DownClick);
    connect(up_, &QToolButton::clicked, this, &SpinButton::UpClick);
}

TfmCalendarShow::TfmCalendarShow(AppContext&, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmCalendarShow"));
    setWindowTitle(QStringLiteral("Календарь"));

    Calendar1 = new QCalendarWidget;
    Calendar1->setObjectName(QStringLiteral("Calendar1"));
    Calendar1->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    Calendar1->setFirstDayOfWeek(Qt::Monday);
    Calendar1->setNavigationBarVisible(false);
    Calendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendar1->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    Calendar1->setGridVisible(true);
    Calendar1->setSelectedDate(QDate::currentDate());

    SpinButton1 = new SpinButton(QStringLiteral("Предыдущий месяц"), QStringLiteral("Следующий месяц"));
    SpinButton1->setObjectName(QStringLiteral("SpinButton1"));
    SpinButton2 = new SpinButton(QStringLiteral("Предыдущий год"), QStringLiteral("Следующий год"));
    SpinButton2->setObjectName(QStringLiteral("SpinButton2"));
    Panel2 = panel("Panel2");
    Panel3 = panel("Panel3");
    Panel4 = panel("Panel4");

    auto* top = new QHBoxLayout;
    top->addWidget(SpinButton1);
    top->addWidget(Panel2, 2);
    top->addWidget(Panel3, 1);
    top->addWidget(SpinButton2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Calendar1, 1);
    layout->addWidget(Panel4);

    connect(Calendar1, &QCalendarWidget::selectionChanged, this, &TfmCalendarShow::Calendar1Change);
    connect(Calendar1, &QCalendarWidget::activated, this, &TfmCalendarShow::Calendar1DblClick);
    connect(SpinButton1, &SpinButton::DownClick, this, &TfmCalendarShow::SpinButton1DownClick);
    connect(SpinButton1, &SpinButton::UpClick, this, &TfmCalendarShow::SpinButton1UpClick);
    connect(SpinButton2, &SpinButton::DownClick, this, &TfmCalendarShow::SpinButton2DownClick);
    connect(SpinButton2, &SpinButton::UpClick, this, &TfmCalendarShow::SpinButton2UpClick);
    // The date selected above was set before the connections existed, so the month and year panels
    // are filled here by hand.
    Calendar1Change();
    resize(360, 320);
}

QString TfmCalendarShow::GetDate() const
{
    return core::toStoredDate(Calendar1->selectedDate());
}

void TfmCalendarShow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only shows made by the program reset the calendar; shows from the window system do not.
    if (!event->spontaneous())
        FormShow();
}

void TfmCalendarShow::FormShow()
{
    // The window lives for the whole run, yet every showing starts at today, as a fresh one would.
    const QDate today = QDate::currentDate();
    Calendar1->setSelectedDate(today);
    Calendar1->setCurrentPage(today.year(), today.month());
    // It is called directly so the panels are right whether or not setting the date emitted
    // selectionChanged.
    Calendar1Change();
    showChosenDate();
    Calendar1->setFocus();
}

void TfmCalendarShow::Calendar1Change()
{
    const QDate date = Calendar1->selectedDate();
    // Russian month names in the nominative, lower case: "январь", not "января".
    Panel2->setText(QLocale(QLocale::Russian).standaloneMonthName(date.month(), QLocale::LongFormat).toLower());
    Panel3->setText(QString::number(date.year()));
}

// A double-click or Enter on a day (activated) writes that day to the lower panel.
void TfmCalendarShow::Calendar1DblClick() { showChosenDate(); }

void TfmCalendarShow::showChosenDate() { Panel4->setText(core::toPrintedDate(Calendar1->selectedDate())); }

void TfmCalendarShow::step(int months, int years)
{
    // QDate clamps to the month's last day. For example, 31.01.2024 stepped forward one month
    // gives 29.02.2024, and a year step from 29.02.2024 gives 28.02.2025.
    const QDate date = Calendar1->selectedDate().addMonths(months).addYears(years);
    // Setting the selection fires selectionChanged, which updates the month and year panels. The
    // page is then moved so the new date is in view.
    Calendar1->setSelectedDate(date);
    Calendar1->setCurrentPage(date.year(), date.month());
    showChosenDate();
}

void TfmCalendarShow::SpinButton1DownClick() { step(-1, 0); }

void TfmCalendarShow::SpinButton1UpClick() { step(1, 0); }

void TfmCalendarShow::SpinButton2DownClick() { step(0, -1); }

void TfmCalendarShow::SpinButton2UpClick() { step(0, 1); }
