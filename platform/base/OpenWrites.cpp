/*
 * Keeps an atomic count of open outermost transactions: Opened and Closed move it, and the close
 * that brings it to zero calls the all-closed handler. BoxOpening reports a box that waits for the
 * user while the count is above zero.
 */
#include "platform/base/OpenWrites.h"

#include <atomic>
#include <cstdio>
#include <utility>

namespace jv::writes {

namespace {

std::atomic<int> g_open{0};
std::function<void()> g_onAllClosed;
std::function<void(const std::string&)> g_onBoxInside;

}  // namespace

void Opened() {
    ++g_open;
}

void Closed() {
    // The handler runs on the thread whose Closed call took the count from 1 to 0.
    if (--g_open == 0 && g_onAllClosed) g_onAllClosed();
}

bool AnyOpen() {
    return g_open.load() > 0;
}

void SetOnAllClosed(std::function<void()> handler) {
    g_onAllClosed = std::move(handler);
}

bool BoxOpening(const std::string& what) {
    // Returns false without reporting when no transaction is open.
    if (!AnyOpen()) return false;
    if (g_onBoxInside) {
        g_onBoxInside(what);
    } else {
        std::fprintf(stderr, "A box opened while a write transaction was open: %s\n", what.c_str());
    }
    return true;
}

void SetOnBoxInsideWrite(std::function<void(const std::string& what)> handler) {
    g_onBoxInside = std::move(handler);
}

}  // namespace jv::writes
