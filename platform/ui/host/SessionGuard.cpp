/*
 * Decides whether a request reaches the program. A session holds two random secrets: a one-time
 * ticket that opens kOpenPath once, and a cookie secret that SetCookieHeader gives out. Judge
 * first checks that the request names our server once and only ours. It then checks Origin and
 * method, and finally either spends the ticket or demands the cookie. SetPort must come before
 * Judge can allow anything, and secrets are compared in constant time so timing does not tell how
 * much of a guess matched.
 */
#include "platform/ui/host/SessionGuard.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/base/PlatformError.h"

namespace jv::ui::host {
namespace {

constexpr const char* kLoopback = "127.0.0.1";

// Lowers ASCII letters only and leaves other bytes as they are, so Host and Origin compare
// case-insensitively only in those letters.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// The value of one parameter of a query text, if present.
std::optional<std::string> QueryValue(const std::string& query, const std::string& name) {
    // The first pair with the name wins ("t=a&t=b" gives "a"), and the value is not
    // percent-decoded; `<=` also visits the empty pair after a trailing '&'.
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        const auto eq = pair.find('=');
        if (eq != std::string::npos && pair.substr(0, eq) == name) return pair.substr(eq + 1);
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

bool ConstantTimeEquals(const std::string& a, const std::string& b) {
    // Only a difference in length can show in timing; once the lengths match, every byte is
    // visited whatever differs.
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

std::string RandomHex(size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    size_t filled = 0;
    // getrandom may fill less than asked, so it loops until every byte is in; EINTR retries, and
    // any other failure throws.
    while (filled < bytes) {
        const ssize_t got = getrandom(buffer.data() + filled, bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw PlatformError("SessionGuard", std::string("no random bytes: ") + std::strerror(errno), errno);
        }
        filled += static_cast<size_t>(got);
    }
    // Each byte becomes two lowercase hex digits, so the 32 bytes used below give 64 characters.
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes * 2);
    for (unsigned char b : buffer) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0xf];
    }
    return text;
}

SessionGuard::SessionGuard() : ticket_(RandomHex(32)), secret_(RandomHex(32)) {}

void SessionGuard::SetPort(int port) {
    port_ = port;
}

std::string SessionGuard::Origin() const {
    return std::string("http://") + kLoopback + ":" + std::to_string(port_);
}

std::string SessionGuard::OpenUrl() const {
    return Origin() + kOpenPath + "?t=" + ticket_;
}

std::string SessionGuard::SetCookieHeader() const {
    return std::string(kCookieName) + "=" + secret_ + "; Path=/; HttpOnly; SameSite=Strict";
}

bool SessionGuard::HasSessionCookie(const std::string& cookieHeader) const {
    bool found = false;
    size_t start = 0;
    // Every pair with the cookie's name is compared, and `|| found` after the compare keeps each
    // compare running, so a request carrying a stale copy and a current one still passes.
    while (start <= cookieHeader.size()) {
        size_t end = cookieHeader.find(';', start);
        if (end == std::string::npos) end = cookieHeader.size();
        const std::string pair = Trim(cookieHeader.substr(start, end - start));
        const auto eq = pair.find('=');
        if (eq != std::string::npos && pair.substr(0, eq) == kCookieName)
            found = ConstantTimeEquals(pair.substr(eq + 1), secret_) || found;
        start = end + 1;
    }
    return found;
}

bool SessionGuard::HostIsOurs(const std::optional<std::string>& host) const {
    return host && Lower(*host) == std::string(kLoopback) + ":" + std::to_string(port_);
}

bool SessionGuard::OriginIsOurs(const std::string& origin) const {
    return Lower(origin) == Origin();
}

const char* SessionGuard::Describe(Refusal cause) {
    switch (cause) {
        case Refusal::None:
            return "nothing";
        case Refusal::RepeatedHost:
            return "a request with more than one Host";
        case Refusal::ForeignTarget:
            return "a request whose address names another server";
        case Refusal::Host:
            return "a request for another host";
        case Refusal::Origin:
            return "a request from another origin";
        case Refusal::Cookie:
            return "a request without the session's cookie";
        case Refusal::Ticket:
            return "a spent or wrong one-time address";
        case Refusal::Method:
            return "a method the server does not serve";
        case Refusal::SecondWindow:
            return "a second window";
    }
    return "a request";
}

SessionGuard::Verdict SessionGuard::Refuse(Verdict verdict, Refusal why, Refusal* cause) {
    if (cause) *cause = why;
    return verdict;
}

SessionGuard::Verdict SessionGuard::Judge(const Request& request, Refusal* cause) {
    if (cause) *cause = Refusal::None;
    // A request must name its server once: one that names it twice, or names another one in its
    // request line, could be judged by one name and served by the other.
    if (request.hostHeaders > 1) return Refuse(Verdict::BadRequest, Refusal::RepeatedHost, cause);
    if (!request.target.empty() && request.host && Lower(request.target) != "http://" + Lower(*request.host))
        return Refuse(Verdict::BadRequest, Refusal::ForeignTarget, cause);
    // A port_ of 0 means SetPort has not run yet, so every request is refused until it has.
    if (port_ == 0 || !HostIsOurs(request.host)) return Refuse(Verdict::Forbidden, Refusal::Host, cause);
    if (request.origin && !OriginIsOurs(*request.origin)) return Refuse(Verdict::Forbidden, Refusal::Origin, cause);
    // A page of another site may open a WebSocket to any address; only our own pages may open ours.
    if (request.websocket && !request.origin) return Refuse(Verdict::Forbidden, Refusal::Origin, cause);
    if (request.method != "GET" && request.method != "HEAD") return Refuse(Verdict::NotAllowed, Refusal::Method, cause);

    // The ticket is checked only here; a WebSocket upgrade to the open path falls through to the
    // cookie check.
    if (request.path == kOpenPath && !request.websocket) {
        const auto ticket = QueryValue(request.query, "t");
        if (ticketSpent_ || !ticket || !ConstantTimeEquals(*ticket, ticket_))
            return Refuse(Verdict::Forbidden, Refusal::Ticket, cause);
        // The ticket is spent on its first success, before the handover runs, so a replayed open
        // address is refused even if the first one never completed.
        ticketSpent_ = true;
        return Verdict::HandOver;
    }
    if (!request.cookie || !HasSessionCookie(*request.cookie))
        return Refuse(Verdict::Forbidden, Refusal::Cookie, cause);
    return Verdict::Allow;
}

}  // namespace jv::ui::host
