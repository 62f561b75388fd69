#pragma once
#include <QString>

namespace core {

// An address typed into a handbook, made ready for the desktop to open, or the reason it cannot
// be: the desktop must never be handed an empty text or a sentence instead of an address.
struct OpenableAddress {
    QString url;    // empty when `error` is set
    QString error;  // a Russian message for the physician
    bool ok() const { return error.isEmpty(); }
};

// A web address: blanks around it go, "https://" is put in front when no scheme is given;
// only http and https are opened.
OpenableAddress webAddress(const QString& typed);

// One or several mail addresses (separated by commas, semicolons or blanks), with or without
// "mailto:", as one "mailto:" address.
OpenableAddress mailAddress(const QString& typed);

// The line a referral letter takes about a centre: every label stays even when its field is empty.
QString centreContactLine(const QString& hospital, const QString& adress, const QString& phone,
                          const QString& email, const QString& www);

}  // namespace core
