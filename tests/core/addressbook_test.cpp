#include "core/addressbook.h"

#include <gtest/gtest.h>

using namespace core;

namespace {

struct Case {
    const char* typed;
    const char* url;  // empty: refused
};

}  // namespace

TEST(AddressBook, WebAddressesGetASchemeOrAReason)
{
    const Case cases[] = {
        {"https://cr.minzdrav.gov.ru", "https://cr.minzdrav.gov.ru"},
        {"  scardio.ru  ", "https://scardio.ru"},
        {"www.escardio.org/Guidelines", "https://www.escardio.org/Guidelines"},
        {"HTTP://Example.org/a?b=1#c", "HTTP://Example.org/a?b=1#c"},
        {"минздрав.рф", "https://минздрав.рф"},
        {"xn--80ajghhoc2aj1c8b.xn--p1ai", "https://xn--80ajghhoc2aj1c8b.xn--p1ai"},
        {"localhost:8080/links", "https://localhost:8080/links"},
        {"192.168.1.10/lab", "https://192.168.1.10/lab"},
        {"", ""},
        {"   ", ""},
        {"Областная больница", ""},
        {"scardio", ""},
        {"mailto:info@scardio.ru", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"https://", ""},
        {"https://user:secret@bank.example.org", ""},
        {"-bad-.ru", ""},
        {"a..ru", ""},
    };
    for (const Case& c : cases) {
        const OpenableAddress a = webAddress(QString::fromUtf8(c.typed));
        EXPECT_EQ(a.url, QString::fromUtf8(c.url)) << c.typed;
        EXPECT_EQ(a.ok(), !a.url.isEmpty()) << c.typed;
        EXPECT_EQ(a.error.isEmpty(), a.ok()) << c.typed;
    }
    EXPECT_EQ(webAddress(QString()).error, QStringLiteral("Адрес сайта не указан."));
    EXPECT_TRUE(webAddress(QStringLiteral("Областная больница")).error.contains(QStringLiteral("«Областная больница»")));
}

TEST(AddressBook, MailAddressesBecomeOneMailtoAddress)
{
    const Case cases[] = {
        {"info@scardio.ru", "mailto:info@scardio.ru"},
        {" mailto:Priem@Clinic.ru ", "mailto:Priem@Clinic.ru"},
        {"MAILTO:a.b-c+tag@mail.example.org", "mailto:a.b-c+tag@mail.example.org"},
        {"a@x.ru, b@y.ru", "mailto:a@x.ru,b@y.ru"},
        {"a@x.ru; b@y.ru", "mailto:a@x.ru,b@y.ru"},
        {"врач@больница.рф", "mailto:врач@больница.рф"},
        {"", ""},
        {"mailto:", ""},
        {"info.scardio.ru", ""},
        {"@scardio.ru", ""},
        {"info@", ""},
        {"info@scardio", ""},
        {"a@b@c.ru", ""},
        {"a@x.ru, не адрес", ""},
        {"info@x.ru?subject=hi", ""},
        {".info@x.ru", ""},
    };
    for (const Case& c : cases) {
        const OpenableAddress a = mailAddress(QString::fromUtf8(c.typed));
        EXPECT_EQ(a.url, QString::fromUtf8(c.url)) << c.typed;
        EXPECT_EQ(a.error.isEmpty(), !a.url.isEmpty()) << c.typed;
    }
    EXPECT_EQ(mailAddress(QStringLiteral(" ")).error, QStringLiteral("Адрес электронной почты не указан."));
}

TEST(AddressBook, ContactLineKeepsEveryLabel)
{
    EXPECT_EQ(centreContactLine(QStringLiteral("НМИЦ кардиологии"), {}, {}, {}, {}),
              QStringLiteral("НМИЦ кардиологии, адрес: , тел.: , email: , сайт: ."));
    EXPECT_EQ(centreContactLine(QStringLiteral("Больница"), QStringLiteral("ул. Мира, 1"), QStringLiteral("44-03-03"),
                                QStringLiteral("a@b.ru"), QStringLiteral("b.ru")),
              QStringLiteral("Больница, адрес: ул. Мира, 1, тел.: 44-03-03, email: a@b.ru, сайт: b.ru."));
}
