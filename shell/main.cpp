#include "platform/gui/Application.h"
#include "platform/gui/MessageBox.h"
#include "shell/Program.h"

#include <exception>

int main(int argc, char** argv)
{
    platform::Application app(argc, argv);
    try {
        return runQuenbyUpdate(app);
    } catch (...) {
        // Last chance: what escapes before or after the main loop ends the process.
        platform::showErrorBox(platform::exceptionText(std::current_exception()));
        return 1;
    }
}
