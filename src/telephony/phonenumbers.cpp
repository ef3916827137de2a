#include "phonenumbers.h"

#include <phonenumbers/geocoding/phonenumber_offline_geocoder.h>
#include <phonenumbers/phonenumberutil.h>

using namespace Qt::StringLiterals;
using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberOfflineGeocoder;
using i18n::phonenumbers::PhoneNumberUtil;

namespace PhoneNumbers {

namespace {

constexpr int China = 86;

// Digits and a leading +, without the separators people write.
QString compact(const QString &number)
{
    QString out;
    for (const QChar c : number) {
        if (c.isDigit() || (c == u'+' && out.isEmpty()))
            out += c;
    }
    return out;
}

bool parse(const QString &text, PhoneNumber *number)
{
    const PhoneNumberUtil *util = PhoneNumberUtil::GetInstance();
    return util->Parse(text.toStdString(), "CN", number) == PhoneNumberUtil::NO_PARSING_ERROR &&
           util->IsValidNumber(*number);
}

} // namespace

QString nationalForm(const QString &received)
{
    const QString digits = compact(received);
    QString international;
    if (digits.startsWith(u"+86"_s))
        international = digits;
    else if (digits.startsWith(u"0086"_s))
        international = u"+"_s + digits.mid(2);
    else if (digits.startsWith(u"86"_s))
        international = u"+"_s + digits; // only if what follows is a valid number
    else
        return {};
    PhoneNumber number;
    if (!parse(international, &number) || number.country_code() != China)
        return {};
    std::string national;
    PhoneNumberUtil::GetInstance()->Format(number, PhoneNumberUtil::NATIONAL, &national);
    const QString form = compact(QString::fromStdString(national));
    return form == received ? QString() : form;
}

QString geocodedRegion(const QString &received)
{
    QString digits = compact(received);
    if (digits.startsWith(u"00"_s))
        digits = u"+"_s + digits.mid(2);
    PhoneNumber number;
    if (digits.isEmpty() || !parse(digits, &number))
        return {};
    static const PhoneNumberOfflineGeocoder geocoder;
    const icu::Locale chinese("zh", "CN");
    if (number.country_code() != China) {
        // Seen from China, a number abroad is described by its country.
        const std::string country = geocoder.GetDescriptionForValidNumber(number, chinese, "CN");
        return country.empty() ? QString() : u"国际电话："_s + QString::fromStdString(country);
    }
    const std::string place = geocoder.GetDescriptionForValidNumber(number, chinese);
    if (place.empty())
        return {};
    const auto type = PhoneNumberUtil::GetInstance()->GetNumberType(number);
    const bool mobile = type == PhoneNumberUtil::MOBILE;
    return (mobile ? u"移动电话："_s : u"固定电话："_s) + QString::fromStdString(place);
}

} // namespace PhoneNumbers
