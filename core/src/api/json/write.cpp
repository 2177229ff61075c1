/*
 * Writes one string as JSON, using short escapes where there are any and copying multi-byte
 * characters through unchanged.
 */
#include "api/json/write.h"

namespace qvn::json {

void write_string(std::string& out, std::string_view text) {
    out += '"';
    for (const char byte : text) {
        switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            // Without the cast, bytes from 0x80 up would be negative where `char` is signed and
            // would be escaped.
            if (const auto code = static_cast<unsigned char>(byte); code < 0x20) {
                out += fmt::format("\\u{:04x}", code);
            } else {
                out += byte;
            }
        }
    }
    out += '"';
}

}  // namespace qvn::json
