#pragma once

#include <QString>

// The text the exception handler shows and hands to the error-log hook:
// message (cleaned by NormalizeErrorText), CR LF, "Class Name: " + class, CR LF,
// "Address: $" + the address in upper-case hexadecimal.
QString ExceptionReportText(const QString& message, const QString& className, quintptr address);
