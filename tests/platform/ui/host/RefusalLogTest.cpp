/*
 * Checks RefusalLog in two ways. Note writes at most one line per refusal cause each minute and
 * counts the refusals it held back in between. Describe renders a request as one printable line
 * that leaves out the query and the cookie.
 */
#include "platform/ui/host/RefusalLog.h"

#include <gtest/gtest.h>

namespace jv::ui::host {
namespace {

using Refusal = SessionGuard::Refusal;
using std::chrono::seconds;

// Each cause keeps its own window. Cookie writes at 0, is silent at 1 and 59, then writes again at
// 60, exactly 60 s later, reporting the 2 it held back. Host at 2 still writes although Cookie
// wrote at 0. At 300, with nothing held back since 200, the line carries no count.
TEST(RefusalLog, WritesALineForEachCauseAtMostOnceAMinute) {
    RefusalLog log;
    // A default time point is used because only the distances between steps matter.
    const RefusalLog::Clock::time_point start{};
    struct Step {
        Refusal cause;
        int at;            // seconds after the start
        // An empty string stands for nullopt, because the check compares line.value_or("").
        const char* line;  // "" when nothing is written
    };
    const Step steps[] = {
        {Refusal::Cookie, 0, "Refused a request without the session's cookie: GET /"},
        {Refusal::Cookie, 1, ""},
        {Refusal::Host, 2, "Refused a request for another host: GET /"},
        {Refusal::Cookie, 59, ""},
        {Refusal::SecondWindow, 59, "Refused a second window: GET /"},
        {Refusal::Cookie, 60,
         "Refused a request without the session's cookie: GET /; 2 more since the last line of this kind"},
        {Refusal::Host, 61, ""},
        {Refusal::Cookie, 119, ""},
        {Refusal::Host, 200, "Refused a request for another host: GET /; 1 more since the last line of this kind"},
        {Refusal::Cookie, 200,
         "Refused a request without the session's cookie: GET /; 1 more since the last line of this kind"},
        {Refusal::Cookie, 300, "Refused a request without the session's cookie: GET /"},
    };
    for (const auto& step : steps) {
        const auto line = log.Note(step.cause, "GET /", start + seconds(step.at));
        // The message names the cause and the second, so a failing row of the table can be found.
        EXPECT_EQ(line.value_or(""), step.line) << SessionGuard::Describe(step.cause) << " at " << step.at;
    }
}

// Every request carries a cookie secret and the test expects it never to appear. The "t=ticket"
// query is dropped as well. A target that differs from the Host is printed as an absolute address.
// More than one Host header adds "one of N". Control characters become '?'. A 200-character host
// is cut to 120 characters followed by "...".
TEST(RefusalLog, DescribesARequestWithoutItsSecretsAndInPrintableText) {
    const auto request = [](std::string path, std::string query, std::optional<std::string> host, std::string target,
                            unsigned hosts = 1) {
        // The fields are given in order: method, path, query, Host, Origin, cookie, then a flag
        // that is false here.
        SessionGuard::Request r{
            "GET", std::move(path), std::move(query), std::move(host), std::nullopt, "jvsession=secret", false};
        r.target = std::move(target);
        r.hostHeaders = hosts;
        return r;
    };
    // The Origin is set after construction and appears after the Host, separated by "; ".
    SessionGuard::Request fromOrigin = request("/100", "", "127.0.0.1:9", "http://127.0.0.1:9");
    fromOrigin.origin = "http://evil.example";
    struct Case {
        const char* what;
        SessionGuard::Request request;
        std::string text;
    };
    const Case cases[] = {
        {"ticket and cookie left out", request("/jv/open", "t=ticket", "127.0.0.1:9", "http://127.0.0.1:9"),
         "GET /jv/open (Host: 127.0.0.1:9)"},
        {"another server named", request("/", "", "127.0.0.1:9", "http://evil.example"),
         "GET http://evil.example/ (Host: 127.0.0.1:9)"},
        {"two Host headers", request("/", "", "127.0.0.1:9", "http://127.0.0.1:9", 2),
         "GET / (Host: 127.0.0.1:9, one of 2)"},
        {"no Host", request("/", "", std::nullopt, ""), "GET / (Host: none)"},
        {"an origin", fromOrigin, "GET /100 (Host: 127.0.0.1:9; Origin: http://evil.example)"},
        {"control characters", request("/a\x1b[2Jb", "", "h\tx", ""), "GET /a?[2Jb (Host: h?x)"},
        {"a long name cut short", request("/", "", std::string(200, 'h'), ""),
         "GET / (Host: " + std::string(120, 'h') + "...)"},
    };
    for (const auto& c : cases) EXPECT_EQ(RefusalLog::Describe(c.request), c.text) << c.what;
}

}  // namespace
}  // namespace jv::ui::host
