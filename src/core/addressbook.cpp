/*
 * Turns an address typed into a handbook into text the desktop can open. webAddress yields an http
 * or https URL, and mailAddress yields one mailto: URL for one or several mail addresses. A
 * failure comes back through refused, with an empty url and a Russian message naming the typed
 * text. plausibleHost checks both web hosts and mail domains. centreContactLine only joins contact
 * fields into one sentence.
 */
#include "core/addressbook.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace core {
namespace {

// A host name of labels (letters of any alphabet, digits, hyphens) joined by dots; a single
// label only for "localhost". Punycode and Cyrillic domains both pass.
bool plausibleHost(const QString& host)
{
    // A label starts and ends with a letter or digit and may hold hyphens inside, so "a-b" passes
    // and "-a" fails. The Unicode option lets \p{L} match Cyrillic letters.
    static const QRegularExpression label(QStringLiteral(R"(^[\p{L}\p{N}](?:[\p{L}\p{N}-]*[\p{L}\p{N}])?$)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QStringList labels = host.split(QLatin1Char('.'));
    // A single label such as "clinic" is refused. A trailing dot gives an empty last label, which
    // the pattern rejects.
    if (labels.size() < 2)
        return false;
    for (const QString& part : labels) {
        if (!label.match(part).hasMatch())
            return false;
    }
    return true;
}

bool isIpAddress(const QString& host)
{
    static const QRegularExpression ipv4(QStringLiteral(R"(^\d{1,3}(\.\d{1,3}){3}$)"));
    // A host containing a colon is taken as an IPv6 literal, since url.host() gives it without
    // brackets.
    return ipv4.match(host).hasMatch() || host.contains(QLatin1Char(':'));
}

OpenableAddress refused(const QString& message) { return {QString(), message}; }

}  // namespace

OpenableAddress webAddress(const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return refused(QStringLiteral("Адрес сайта не указан."));
    const QString notAnAddress =
        QStringLiteral("«%1» не похоже на адрес сайта. Пример адреса: https://cr.minzdrav.gov.ru").arg(text);
    if (text.contains(QRegularExpression(QStringLiteral("\\s"))))
        return refused(notAnAddress);

    // "name:" not followed by a digit is a scheme ("host:8080" is a port).
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):(?!\\d)"));
    QString candidate = text;
    const QRegularExpressionMatch m = scheme.match(text);
    if (m.hasMatch()) {
        const QString name = m.captured(1).toLower();
        if (name != QLatin1String("http") && name != QLatin1String("https"))
            return refused(notAnAddress);
    } else {
        candidate = QStringLiteral("https://") + text;
    }

    const QUrl url(candidate, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return refused(notAnAddress);
    const QString host = url.host(QUrl::FullyDecoded);
    if (!isIpAddress(host) && !plausibleHost(host))
        return refused(notAnAddress);
    return {m.hasMatch() ? text : candidate, QString()};
}

OpenableAddress mailAddress(const QString& typed)
{
    QString text = typed.trimmed();
    if (text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        text = text.mid(7).trimmed();
    if (text.isEmpty())
        return refused(QStringLiteral("Адрес электронной почты не указан."));
    const QString notAnAddress =
        QStringLiteral("«%1» не похоже на адрес электронной почты. Пример адреса: info@clinic.ru").arg(typed.trimmed());

    // Characters a mail program would read as a subject or a body are not part of an address.
    static const QRegularExpression local(QStringLiteral(R"(^[\p{L}\p{N}._%+'-]+$)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
    QStringList addresses;
    for (const QString& part : parts) {
        const qsizetype at = part.indexOf(QLatin1Char('@'));
        // This refuses a part with no "@", one starting with "@", and one with two "@".
        if (at <= 0 || at != part.lastIndexOf(QLatin1Char('@')))
            return refused(notAnAddress);
        const QString user = part.left(at);
        const QString domain = part.mid(at + 1);
        // plausibleHost accepts "localhost", so it is excluded here for mail domains.
        if (!local.match(user).hasMatch() || user.startsWith(QLatin1Char('.')) || user.endsWith(QLatin1Char('.'))
            || domain.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || !plausibleHost(domain))
            return refused(notAnAddress);
        addresses << part;
    }
    return {QStringLiteral("mailto:") + addresses.join(QLatin1Char(',')), QString()};
}

QString centreContactLine(const QString& hospital, const QString& adress, const QString& phone,
                          const QString& email, const QString& www)
{
    // An empty phone still leaves ", тел.: , email: " in the line.
    return hospital + QStringLiteral(", адрес: ") + adress + QStringLiteral(", тел.: ") + phone
         + QStringLiteral(", email: ") + email + QStringLiteral(", сайт: ") + www + QLatin1Char('.');
}

}  // namespace core
