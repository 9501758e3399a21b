#pragma once

#include <functional>
#include <string>

// Whether the program holds a write transaction on any of its files right now, so that nothing
// waits for the user while it does: another program (the companion) cannot write meanwhile, and a
// box's nested loop would run the user's next clicks inside the unfinished write.
//
// The database layer tells each outermost transaction's start and end; a box about to wait for
// the user asks BoxOpening, which reports the case, so that tests find every new one.
namespace jv::writes {

// An outermost transaction began or ended on some connection. Called by the database layer only.
void Opened();
void Closed();

// True while any connection holds a transaction.
bool AnyOpen();

// Called on the thread that ended the last open transaction, once nothing is held any more (the
// problems kept meanwhile are shown from there). Null: nothing is called.
void SetOnAllClosed(std::function<void()> handler);

// A box is about to wait for the user: while a transaction is open, `handler` (see
// SetOnBoxInsideWrite; without one, standard error) hears what box it is. Returns whether a
// transaction was open.
bool BoxOpening(const std::string& what);
void SetOnBoxInsideWrite(std::function<void(const std::string& what)> handler);

}  // namespace jv::writes
