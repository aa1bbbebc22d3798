#include "mainscreen/untfrmquenbyupdate.h"

#include <QPushButton>

void Tfrmquenbyupdate::batualizarClick()
{
    Button1->setEnabled(false);
    RunUpdate();
    Button1->setEnabled(true);
}

void Tfrmquenbyupdate::RunUpdate() {}

bool Tfrmquenbyupdate::RemoteFileDiffers(const std::string&, int)
{
    return false;
}

std::string Tfrmquenbyupdate::LastListingToken(const std::string& line)
{
    return line;
}
