#include "mainscreen/untfrmquenbyupdate.h"
#include "scripts/uAguarde.h"

void Tfrmquenbyupdate::ftpupdateWorkBegin(ftp::TObject*, ftp::TWorkMode, std::int64_t) {}

void Tfrmquenbyupdate::ftpupdateWork(ftp::TObject*, ftp::TWorkMode, std::int64_t) {}

void Tfrmquenbyupdate::ftpupdateWorkEnd(ftp::TObject*, ftp::TWorkMode) {}

void Tfrmquenbyupdate::ftpupdateStatus(ftp::TObject*, ftp::TConnectionStatus, const std::string&) {}

void Tfrmquenbyupdate::bfecharClick()
{
    close();
}

void Tfrmquenbyupdate::FormClose()
{
    delete aguarde;
    aguarde = nullptr;
}
