#pragma once

#include <QString>

// What libphonenumber knows of a number received in China, for when the
// stored tables know nothing of it.
namespace PhoneNumbers {

// The number as dialled inside China ("+86 755 8600 1234" -> "075586001234",
// "+8613800138000" -> "13800138000"), or empty when the number carries no
// Chinese country code, or is no valid Chinese number. A local number such
// as "86001234" is never cut.
QString nationalForm(const QString &number);

// "固定电话：…", "移动电话：…" or "国际电话：<country>" from the offline
// geocoder's Chinese descriptions; empty when it knows nothing.
QString geocodedRegion(const QString &number);

} // namespace PhoneNumbers
