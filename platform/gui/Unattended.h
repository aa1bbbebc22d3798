#pragma once

class QApplication;

namespace platform {

// Runs with nobody at the keyboard (the demo, and tests of the real program):
// - $QUENBY_UNATTENDED names a file: every message box is answered with OK at once and
//   written there, one line each, "information<TAB>text" or "error<TAB>text" (line breaks in
//   the text as \r and \n); a shell open is written as "open<TAB>address" and not performed.
// - $QUENBY_UNATTENDED_CLICKS lists "Window:Button,Button;Window:Button": when a top-level
//   window of that object name shows, its named buttons are clicked in that order.
void installUnattendedFromEnvironment(QApplication* app);

} // namespace platform
