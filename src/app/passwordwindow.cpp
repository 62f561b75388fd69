/*
 * Builds the modal start-password dialog: a masked line edit and a default "Далее" button. Enter
 * or a click runs BitBtn1Click, which checks the typed text against the stored value `psw` through
 * core::passwordMatches and closes the dialog either way. A wrong text gets no second try.
 */
#include "app/passwordwindow.h"

#include "core/passwordhash.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmPassword::TfmPassword(QString expectedPassword, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), psw(std::move(expectedPassword))
{
    setObjectName(QStringLiteral("fmPassword"));
    setWindowTitle(QStringLiteral("Введите пароль"));
    setModal(true);

    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    Password->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*' per character
    Password->setMinimumWidth(220);

    BitBtn1 = new QPushButton(QStringLiteral("Далее"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TfmPassword::BitBtn1Click);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Password);
    layout->addLayout(buttons);
    // Fixed to the size the layout asks for, so the dialog cannot be resized.
    setFixedSize(sizeHint());
}

void TfmPassword::BitBtn1Click()
{
    // A mismatch rejects at once.
    if (core::passwordMatches(Password->text(), psw))
        accept();
    else
        reject();
}
