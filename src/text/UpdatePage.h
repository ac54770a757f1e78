#pragma once

#include <QString>

#include <optional>

// Reading the product's version-history page: which versions are newer than the running one and
// what changed in them.
namespace text {

// The running version as a number: the version string ("1.0") without its dots followed by the
// build number, so "1.0" with build 5 is 105; -1 when that is not a number.
int CurrentVersionNumber(const QString& versionString, int build);

// The number of a version heading ("v1.2 Build 7 ..." gives 127); none when the heading does not
// match "v<major>.<minor> Build <build> "; -1 when the digits do not make a number.
std::optional<int> PageEntryNumber(const QString& heading);

// The update text of a page listed newest first: for every version section (an <h2> heading and
// the next <ul> list) newer than `currentVersion`, the heading, CR LF, its list items each as
// "  • " + text + CR LF with the remaining tags removed, and CR LF. The scan stops at the first
// section that is not newer; a heading that is no version heading keeps the previous section's
// number (-1 before the first), so as the first section it ends the scan. Empty when nothing is
// newer.
QString UpdateTextFromPage(const QString& page, int currentVersion);

} // namespace text
