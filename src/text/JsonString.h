#pragma once

#include <cstddef>
#include <cstdio>

namespace text {

// Appends `length` bytes of UTF-8 text to `out` as a JSON string literal: the quote, the
// backslash and the control characters escaped (\n \r \t \b \f in their short forms, the others
// as \u00XX), every other byte as it is. `Out` is any byte container with operator+= for a char
// and a C string and append(pointer, length) (std::string, QByteArray).
template <typename Out>
void appendJsonString(Out& out, const char* utf8, std::size_t length)
{
    out += '"';
    // Runs of bytes that stay as they are go out in one append.
    std::size_t run = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        if (i > run)
            out.append(utf8 + run, i - run);
        run = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default: {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        }
        }
    }
    if (length > run)
        out.append(utf8 + run, length - run);
    out += '"';
}

} // namespace text
