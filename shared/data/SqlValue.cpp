/*
 * Checks identifiers, writes text, dates and numbers as SQL literals for the statements the data
 * classes build, and parses the dates and numbers users type; the functions share no state and can
 * be called in any order.
 */
#include "shared/data/SqlValue.h"

#include <cstdio>

#include <cmath>
#include <limits>

#include "platform/base/NumberText.h"
#include "shared/data/DatabaseObject.h"

namespace sqlvalue {

bool IsRecordId(std::string_view text) {
    return jv::number::ParseId(text).has_value();
}

bool IsVehicleId(std::string_view text) {
    // Braces are stripped only as a pair; after that only the characters and the length are
    // checked, not where the hyphens stand.
    if (text.size() >= 2 && text.front() == '{' && text.back() == '}') text = text.substr(1, text.size() - 2);
    if (text.empty() || text.size() > 36) return false;
    for (char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != '-') return false;
    }
    return true;
}

bool IsVehicleIdPattern(std::string_view text) {
    return text == "%" || IsVehicleId(text);
}

std::string Text(const std::string& text, size_t width) {
    // A width of 0 takes the overload without a limit.
    return width == 0 ? EscapeQuotes(text) : EscapeQuotes(text, width);
}

std::string Quoted(const std::string& text, size_t width) {
    return "'" + Text(text, width) + "'";
}

std::string ReadableDate(const std::string& column) {
    return "ReadableDate(" + column + ")";
}

std::string Date(const jv::DateTime& date) {
    // Four year digits always, also for the years 100 to 999.
    char text[32];
    // Month and day are padded to two digits: 5 January 987 gives "#01/05/0987#".
    std::snprintf(text, sizeof text, "#%02d/%02d/%04d#", date.GetMonth(), date.GetDay(), date.GetYear());
    return text;
}

std::string Number(double value) {
    return jv::number::FormatFixed(value, 6);
}

std::string WithinOne(const std::string& column, double value) {
    // For column Odometer and 1000: "(Odometer = 1000.000000 OR (Odometer > 999.000000 AND
    // Odometer < 1001.000000))".
    return "(" + column + " = " + Number(value) + " OR (" + column + " > " + Number(value - 1.0) + " AND " + column +
           " < " + Number(value + 1.0) + "))";
}

std::optional<jv::DateTime> ParseDate(std::string_view text) {
    jv::DateTime date;
    // Month/day/year is tried first, and the ISO form only when that fails.
    if (date.ParseDateTime(text) || date.ParseIsoDate(text)) return date;
    return std::nullopt;
}

std::optional<double> ParseNumber(std::string_view text) {
    return jv::number::ParseDouble(text);
}

std::optional<double> ParseSingle(std::string_view text) {
    const auto value = ParseNumber(text);
    // 1e39 is beyond the float maximum of about 3.4e38 and gives empty, as does -1e39.
    if (!value || std::fabs(*value) > std::numeric_limits<float>::max()) return std::nullopt;
    return value;
}

}  // namespace sqlvalue
