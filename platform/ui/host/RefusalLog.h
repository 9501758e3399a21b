#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "platform/ui/host/SessionGuard.h"

namespace jv::ui::host {

// What the server writes about the requests it refuses: a line for each cause at most once a
// minute, so that an attempt on the program leaves a trace and a flood of them does not fill the
// log. The line after a quiet minute says how many of the same went unwritten meanwhile.
class RefusalLog {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kQuiet{60};

    // The line to write for a request refused for `cause` at `now` (`request` says which, in a
    // few words), or nothing while a line for that cause was written less than kQuiet ago.
    std::optional<std::string> Note(SessionGuard::Refusal cause, const std::string& request, Clock::time_point now);

    // A request's method, address and the names it gave, for a line of the log: never its query
    // (the one-time ticket) or its cookie; what a stranger sent is cut short and kept printable.
    static std::string Describe(const SessionGuard::Request& request);

private:
    struct Written {
        Clock::time_point at;
        unsigned unwritten = 0;  // refusals of the cause since
    };
    std::map<SessionGuard::Refusal, Written> written_;
};

}  // namespace jv::ui::host
