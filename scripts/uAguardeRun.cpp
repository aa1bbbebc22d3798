#include "scripts/uAguarde.h"

void Taguarde::FormShow()
{
    Timer1->setEnabled(true);
}

void Taguarde::Timer1Timer()
{
    Timer1->setEnabled(false);
    close();
}

void Taguarde::RunScript(scripts::TSqlScript& runner)
{
    runner.Execute();
}
