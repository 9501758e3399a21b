/*
 * Builds the lines the server logs about refused requests: Note lets one line per refusal cause
 * through every kQuiet and counts the ones it holds back, and Describe renders a request as short,
 * printable text for such a line.
 */
#include "platform/ui/host/RefusalLog.h"

namespace jv::ui::host {
namespace {

// Longest text of a stranger's kept in a line.
constexpr std::size_t kLongest = 120;

std::string Printable(const std::string& text) {
    std::string kept;
    // Bytes outside printable ASCII, each byte of UTF-8 included, become '?'; a 130-byte text
    // keeps its first 120 and gains "...".
    for (const char c : text.substr(0, kLongest)) kept += (c >= 0x20 && c < 0x7f) ? c : '?';
    if (text.size() > kLongest) kept += "...";
    return kept;
}

}  // namespace

std::optional<std::string> RefusalLog::Note(SessionGuard::Refusal cause, const std::string& request,
                                            Clock::time_point now) {
    const auto found = written_.find(cause);
    // A refusal inside the quiet window only raises the count and leaves the time alone, so the
    // window runs from the last written line, not the last refusal.
    if (found != written_.end() && now - found->second.at < kQuiet) {
        ++found->second.unwritten;
        return std::nullopt;
    }
    std::string line = std::string("Refused ") + SessionGuard::Describe(cause) + ": " + request;
    if (found != written_.end() && found->second.unwritten > 0)
        line += "; " + std::to_string(found->second.unwritten) + " more since the last line of this kind";
    written_[cause] = Written{now, 0};
    return line;
}

std::string RefusalLog::Describe(const SessionGuard::Request& request) {
    // The server the request line named, where it is not the one Host names.
    const bool named = !request.target.empty() && (!request.host || request.target != "http://" + *request.host);
    std::string text = Printable(request.method) + " " + (named ? Printable(request.target) : "") +
                       Printable(request.path) + " (Host: " + (request.host ? Printable(*request.host) : "none");
    if (request.hostHeaders > 1) text += ", one of " + std::to_string(request.hostHeaders);
    if (request.origin) text += "; Origin: " + Printable(*request.origin);
    return text + ")";
}

}  // namespace jv::ui::host
