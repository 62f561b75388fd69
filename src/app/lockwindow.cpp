/*
 * Builds a fixed-size, stay-on-top, application-modal dialog with the program name, a password
 * field and a Continue button, and keeps the stored password given at construction. Continue
 * checks the typed text with core::passwordMatches. A match accepts the dialog, so its exec
 * returns. A miss clears the field, shows the refusal, and disables the field and the button for
 * one second. reject and closeEvent do nothing, so neither Esc nor the window's close ends it.
 */
#include "app/lockwindow.h"

#include "core/passwordhash.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// CustomizeWindowHint with only WindowTitleHint asks for a title bar without close, minimise or
// maximise buttons.
TfmLock::TfmLock(QString storedPassword, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      psw(std::move(storedPassword))
{
    setObjectName(QStringLiteral("fmLock"));
    setWindowTitle(QStringLiteral("Тарволен"));
    // While it is shown, input to every other window of the program is blocked.
    setWindowModality(Qt::ApplicationModal);

    auto* name = new QLabel(QStringLiteral("Тарволен"), this);
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);
    auto* locked = new QLabel(QStringLiteral("Программа заблокирована"), this);
    locked->setAlignment(Qt::AlignCenter);

    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setPlaceholderText(QStringLiteral("Пароль"));
    edPassword->setMinimumWidth(260);
    // Empty until a wrong try, but its line is kept, so the fixed-size window never clips.
    lblWrong = new QLabel(this);
    lblWrong->setObjectName(QStringLiteral("lblWrong"));
    lblWrong->setStyleSheet(QStringLiteral("color: #b00020"));
    lblWrong->setAlignment(Qt::AlignCenter);
    lblWrong->setMinimumHeight(lblWrong->fontMetrics().height());
    btnContinue = new QPushButton(QStringLiteral("Продолжить"), this);
    btnContinue->setObjectName(QStringLiteral("btnContinue"));
    btnContinue->setDefault(true);
    connect(btnContinue, &QPushButton::clicked, this, &TfmLock::btnContinueClick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 24);
    layout->setSpacing(10);
    layout->addWidget(name);
    layout->addWidget(locked);
    layout->addSpacing(8);
    layout->addWidget(edPassword);
    layout->addWidget(lblWrong);
    layout->addWidget(btnContinue, 0, Qt::AlignCenter);
    // Taken after every widget is added, including lblWrong's reserved line, so the size fits all
    // of them.
    setFixedSize(sizeHint());
}

void TfmLock::btnContinueClick()
{
    if (core::passwordMatches(edPassword->text(), psw)) {
        accept();
        return;
    }
    edPassword->clear();
    lblWrong->setText(QStringLiteral("Неверный пароль"));
    // One try a second: nobody guesses through the lock by script.
    btnContinue->setEnabled(false);
    edPassword->setEnabled(false);
    // The timer uses this dialog as its context, so the lambda is dropped if the dialog is
    // destroyed before the second passes.
    QTimer::singleShot(1000, this, [this] {
        btnContinue->setEnabled(true);
        edPassword->setEnabled(true);
        // Focus goes back to the field so the next try can be typed directly.
        edPassword->setFocus();
    });
}

void TfmLock::reject() {}

void TfmLock::closeEvent(QCloseEvent* event) { event->ignore(); }
