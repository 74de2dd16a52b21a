#pragma once

namespace ce::session {

// Joins the desktop session: the first call clears what dead programs left
// in the run folder, publishes this process's window listing, and starts
// the connection loop on this process's socket, with the calling thread
// (the one that creates the first top-level window) the one that serves
// requests. Later calls do nothing. Without a usable run folder the process
// stays out of the session and works alone.
void JoinSession();

// Leaves the session: the socket and the listing go and the loop stops.
// Runs at exit by itself.
void LeaveSession();

bool InSession();

// Publishes this process's top-level windows again when they changed, so
// FindWindow elsewhere sees them without reaching this process. Called
// whenever a top-level window is made, shown, hidden, renamed or destroyed.
void PublishWindows();

} // namespace ce::session
