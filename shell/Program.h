#pragma once

namespace platform {
class Application;
}

// The program's entry once the application object exists: main screen first, then the
// confirmation screen shown modally, then the main loop in every case. Returns the exit code.
int runQuenbyUpdate(platform::Application& app);
