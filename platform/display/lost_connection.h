// A program whose desktop display goes away (the X server ends, the desktop
// session closes) ends as one terminated from outside. Xlib's own answer is
// exit(), which runs the static destructors of a program still in the middle
// of a message; they call into windows and libraries already torn down.
#pragma once

namespace ce::display {

// Installs the answer to a lost X connection, for every connection of the
// process. Installing it again changes nothing.
void EndOnLostConnection();

} // namespace ce::display
