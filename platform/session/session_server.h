#pragma once

namespace ce::session {

// Joins the desktop session: the first call starts a listener thread on this
// process's socket in the run folder and makes the calling thread (the one
// that creates the first top-level window) the one that serves requests.
// Later calls do nothing. Without a usable run folder the process stays out
// of the session and works alone.
void JoinSession();

// Leaves the session: the listener stops and the socket file goes. Runs at
// exit by itself.
void LeaveSession();

bool InSession();

} // namespace ce::session
