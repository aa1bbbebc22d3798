#pragma once

class QApplication;

namespace platform {

// For the demo on a machine without a display: when $QUENBY_SCREENSHOTS names a
// directory, every top-level window that appears is saved there as a PNG a moment after
// it shows; with $QUENBY_SCREENSHOTS_CLOSE set, the window is then closed, so a run with
// nobody at the keyboard still comes to its end.
void installScreenshotsFromEnvironment(QApplication* app);

} // namespace platform
