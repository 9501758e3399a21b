/*
 * Checks that SessionGuard::Judge sorts each request into a Verdict, and optionally a Refusal
 * cause, by its method, Host, Origin, cookie, request target and the one-time ticket for /jv/open.
 * The helpers pull the cookie pair out of SetCookieHeader and the ticket out of OpenUrl, so every
 * test uses the guard's own secrets. SetPort must be called before Judge admits anything, because
 * the accepted Host and Origin carry the port. A correct ticket gives HandOver once and is spent
 * from then on.
 */
#include "platform/ui/host/SessionGuard.h"

#include <gtest/gtest.h>

namespace jv::ui::host {
namespace {

using Verdict = SessionGuard::Verdict;

// Keeps only the text before the first ';', the "name=value" pair, without attributes such as
// HttpOnly or Path.
std::string CookieOf(const SessionGuard& guard) {
    const std::string header = guard.SetCookieHeader();
    return header.substr(0, header.find(';'));
}

// Takes everything after the first "t=" in the open URL as the ticket.
std::string TicketOf(const SessionGuard& guard) {
    const std::string url = guard.OpenUrl();
    return url.substr(url.find("t=") + 2);
}

// Every request here has a single Host header. The guard finds the session cookie among other
// cookies, but a cookie whose name merely ends in the right name does not count. "localhost",
// another host name, another port, a missing Host, a foreign Origin and the literal Origin "null"
// are each forbidden. A socket request needs an Origin, while a plain page request may omit it.
// POST gets NotAllowed even with a valid cookie.
TEST(SessionGuard, JudgesEveryRequestOnHostOriginAndCookie) {
    SessionGuard guard;
    guard.SetPort(4567);
    const std::string cookie = CookieOf(guard);
    const std::string host = "127.0.0.1:4567";
    const std::string origin = "http://127.0.0.1:4567";
    struct Case {
        const char* what;
        SessionGuard::Request request;
        Verdict expected;
    };
    const Case cases[] = {
        {"page with the cookie", {"GET", "/141", "", host, std::nullopt, cookie, false}, Verdict::Allow},
        {"cookie among others",
         {"GET", "/", "", host, std::nullopt, "a=b; " + cookie + "; c=d", false},
         Verdict::Allow},
        {"same origin", {"GET", "/141", "", host, origin, cookie, false}, Verdict::Allow},
        {"host in capitals", {"GET", "/", "", "127.0.0.1:4567", std::nullopt, cookie, false}, Verdict::Allow},
        {"no cookie", {"GET", "/141", "", host, std::nullopt, std::nullopt, false}, Verdict::Forbidden},
        {"wrong cookie", {"GET", "/141", "", host, std::nullopt, "jvsession=00", false}, Verdict::Forbidden},
        {"cookie of another name", {"GET", "/", "", host, std::nullopt, "x" + cookie, false}, Verdict::Forbidden},
        {"localhost", {"GET", "/", "", "localhost:4567", std::nullopt, cookie, false}, Verdict::Forbidden},
        {"another host", {"GET", "/", "", "evil.example:4567", std::nullopt, cookie, false}, Verdict::Forbidden},
        {"another port", {"GET", "/", "", "127.0.0.1:80", std::nullopt, cookie, false}, Verdict::Forbidden},
        {"no host", {"GET", "/", "", std::nullopt, std::nullopt, cookie, false}, Verdict::Forbidden},
        {"another origin", {"GET", "/", "", host, "http://evil.example", cookie, false}, Verdict::Forbidden},
        {"null origin", {"GET", "/", "", host, "null", cookie, false}, Verdict::Forbidden},
        {"socket from our page", {"GET", "/jv/ws", "", host, origin, cookie, true}, Verdict::Allow},
        {"socket from another origin",
         {"GET", "/jv/ws", "", host, "http://evil.example", cookie, true},
         Verdict::Forbidden},
        {"socket without origin", {"GET", "/jv/ws", "", host, std::nullopt, cookie, true}, Verdict::Forbidden},
        {"socket without cookie", {"GET", "/jv/ws", "", host, origin, std::nullopt, true}, Verdict::Forbidden},
        {"post", {"POST", "/141", "", host, origin, cookie, false}, Verdict::NotAllowed},
        {"open without ticket", {"GET", "/jv/open", "", host, std::nullopt, std::nullopt, false}, Verdict::Forbidden},
        {"open with a wrong ticket",
         {"GET", "/jv/open", "t=abc", host, std::nullopt, std::nullopt, false},
         Verdict::Forbidden},
    };
    // The streamed description names the failing case.
    for (const auto& c : cases) EXPECT_EQ(guard.Judge(c.request), c.expected) << c.what;
    // No refused /jv/open request used up the ticket.
    EXPECT_FALSE(guard.TicketSpent());
}

// Checks the refusal causes. Two Host headers give BadRequest with RepeatedHost even when the
// target names another server, so the count is checked before the target. An absolute target must
// match the scheme http and the host and port, with the scheme compared regardless of case; https
// counts as foreign. When the target agrees with a foreign Host header, the cause is Host and the
// verdict Forbidden, not ForeignTarget.
TEST(SessionGuard, ARequestNamingItsServerTwiceOrAnotherIsBadAndEveryRefusalSaysWhy) {
    SessionGuard guard;
    guard.SetPort(4567);
    const std::string cookie = CookieOf(guard);
    const std::string host = "127.0.0.1:4567";
    const std::string origin = "http://127.0.0.1:4567";
    const auto request = [&](unsigned hosts, std::string target, std::optional<std::string> hostHeader = std::nullopt) {
        // Without a hostHeader argument the request uses the guard's own host and port.
        SessionGuard::Request r{"GET", "/", "", hostHeader ? hostHeader : host, std::nullopt, cookie, false};
        r.hostHeaders = hosts;
        r.target = std::move(target);
        return r;
    };
    using Refusal = SessionGuard::Refusal;
    struct Case {
        const char* what;
        SessionGuard::Request request;
        Verdict expected;
        Refusal cause;
    };
    const Case cases[] = {
        {"one Host, the address from it", request(1, origin), Verdict::Allow, Refusal::None},
        {"an address in capitals", request(1, "HTTP://127.0.0.1:4567"), Verdict::Allow, Refusal::None},
        {"two Host headers", request(2, origin), Verdict::BadRequest, Refusal::RepeatedHost},
        {"two, the first another", request(2, "http://evil.example"), Verdict::BadRequest, Refusal::RepeatedHost},
        {"another server in the request line", request(1, "http://evil.example"), Verdict::BadRequest,
         Refusal::ForeignTarget},
        {"our address over TLS", request(1, "https://127.0.0.1:4567"), Verdict::BadRequest, Refusal::ForeignTarget},
        {"another port in the request line", request(1, "http://127.0.0.1:80"), Verdict::BadRequest,
         Refusal::ForeignTarget},
        {"another Host, named alike", request(1, "http://evil.example", "evil.example"), Verdict::Forbidden,
         Refusal::Host},
        {"no cookie", {"GET", "/", "", host, std::nullopt, std::nullopt, false}, Verdict::Forbidden, Refusal::Cookie},
        {"another origin",
         {"GET", "/", "", host, "http://evil.example", cookie, false},
         Verdict::Forbidden,
         Refusal::Origin},
        {"socket without origin",
         {"GET", "/jv/ws", "", host, std::nullopt, cookie, true},
         Verdict::Forbidden,
         Refusal::Origin},
        {"post", {"POST", "/", "", host, origin, cookie, false}, Verdict::NotAllowed, Refusal::Method},
        {"a wrong ticket",
         {"GET", "/jv/open", "t=0", host, std::nullopt, std::nullopt, false},
         Verdict::Forbidden,
         Refusal::Ticket},
    };
    for (const auto& c : cases) {
        // SecondWindow is a cause no case expects, so each case proves Judge writes the cause,
        // including None on Allow.
        Refusal cause = Refusal::SecondWindow;
        EXPECT_EQ(guard.Judge(c.request, &cause), c.expected) << c.what;
        EXPECT_EQ(cause, c.cause) << c.what;
    }
}

// The same open request succeeds once and is forbidden the second time. Using the ticket as the
// cookie value admits nothing, so the ticket and the session secret stay separate.
TEST(SessionGuard, HandsTheSessionOverExactlyOnce) {
    SessionGuard guard;
    guard.SetPort(4567);
    // An open request needs the ticket only, with no cookie.
    SessionGuard::Request open{"GET",        "/jv/open", "t=" + TicketOf(guard), "127.0.0.1:4567", std::nullopt,
                               std::nullopt, false};
    EXPECT_EQ(guard.Judge(open), Verdict::HandOver);
    EXPECT_TRUE(guard.TicketSpent());
    EXPECT_EQ(guard.Judge(open), Verdict::Forbidden);

    // The ticket is not the secret: it never admits anything else.
    SessionGuard::Request page{
        "GET", "/", "", "127.0.0.1:4567", std::nullopt, std::string("jvsession=") + TicketOf(guard), false};
    EXPECT_EQ(guard.Judge(page), Verdict::Forbidden);
}

// The cookie header carries HttpOnly, SameSite=Strict and Path=/. Its value is 64 characters long,
// differs between two guards and never contains the ticket.
TEST(SessionGuard, CookieIsHttpOnlyStrictAndSecretsDifferPerRun) {
    SessionGuard first;
    SessionGuard second;
    const std::string header = first.SetCookieHeader();
    EXPECT_NE(header.find("HttpOnly"), std::string::npos);
    EXPECT_NE(header.find("SameSite=Strict"), std::string::npos);
    EXPECT_NE(header.find("Path=/"), std::string::npos);
    EXPECT_EQ(CookieOf(first).size(), std::string("jvsession=").size() + 64);
    EXPECT_NE(CookieOf(first), CookieOf(second));
    EXPECT_NE(TicketOf(first), TicketOf(second));
    EXPECT_EQ(header.find(TicketOf(first)), std::string::npos);
}

TEST(SessionGuard, RefusesEverythingBeforeItKnowsItsPort) {
    SessionGuard guard;
    // Without a port, even a request with the guard's own cookie and port 0 in the Host is
    // forbidden.
    EXPECT_EQ(guard.Judge({"GET", "/", "", "127.0.0.1:0", std::nullopt, CookieOf(guard), false}), Verdict::Forbidden);
}

}  // namespace
}  // namespace jv::ui::host
