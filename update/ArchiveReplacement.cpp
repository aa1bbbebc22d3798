/*
 * Replaces an executable from its archive in two phases: replace backs up and deletes the
 * executable, starts the extraction command and records a Watch, and poll or finishAll later
 * collect each child's exit status and hand it to conclude. conclude counts a run as good only
 * when the child succeeded and the executable exists again; otherwise it copies the backup back,
 * deletes the archive and reports through ShowMessage. m_watches is the state these calls share,
 * so for a given replacement, replace must come before poll or finishAll.
 */
#include "update/ArchiveReplacement.h"

#include "platform/core/Files.h"

#include <signal.h>
#include <thread>

namespace update {

void ArchiveReplacer::tell(const std::string& text)
{
    if (ShowMessage)
        ShowMessage(text);
}

bool ArchiveReplacer::restore(const Replacement& r, bool hadBackup)
{
    return hadBackup && platform::copyFile(r.backup, r.executable, false);
}

bool ArchiveReplacer::replace(const ProductLine& line, const Replacement& r)
{
    const std::string& exe = r.executable;
    bool hadBackup = false;
    if (platform::fileExists(exe)) {
        // A stale backup is deleted first, so that an older file is never mistaken for a backup of
        // this executable.
        platform::deleteFile(r.backup);
        // The executable goes only when a fresh backup of it is in place.
        if (!platform::copyFile(exe, r.backup, true)) {
            tell("Não foi possível criar a cópia de segurança " + r.backup + std::string("; o arquivo ") + exe +
                 " não foi substituído.");
            platform::deleteFile(r.archive);
            return false;
        }
        hadBackup = true;
        platform::deleteFile(exe);
    }
    // The file may still exist right after deleteFile, so this checks once a second for up to
    // about five seconds.
    for (int i = 0; i < 5 && platform::fileExists(exe); ++i)
        platform::sleepMs(1000);
    if (platform::fileExists(exe)) {
        tell(line.kind == LineKind::MultiCompany ? std::string("Não foi possível apagar arquivo Grupex.exe.")
                                                 : std::string("Não foi possível apagar arquivo ") + exe + ".");
        platform::deleteFile(r.archive);
        return false;
    }
    try {
        // The child is kept in m_watches and not waited on here, so replace returns while
        // extraction is still running.
        m_watches.push_back(Watch{r, hadBackup, platform::startWindowsCommandLine(r.commandLine)});
    } catch (const platform::EProcessError& e) {
        // A command that cannot start leaves the executable deleted, so the backup is copied back
        // at once.
        restore(r, hadBackup);
        tell("Não foi possível executar o WinRAR (" + std::string(e.what()) + std::string("); o arquivo ") + exe +
             (hadBackup ? " foi restaurado." : " não foi substituído."));
        platform::deleteFile(r.archive);
        return false;
    }
    return true;
}

ArchiveReplacer::Finished ArchiveReplacer::conclude(Watch& w, const platform::ExitStatus& status)
{
    Finished f{w.replacement, false, {}};
    const Replacement& r = w.replacement;
    // A successful exit alone is not enough: the executable must also have been created.
    if (status.success() && platform::fileExists(r.executable))
        return f;
    f.failed = true;
    const bool restored = restore(r, w.hadBackup);
    const std::string what = status.success()
                                 ? std::string("O WinRAR terminou sem criar o arquivo ") + r.executable
                                 : std::string("O WinRAR terminou com erro (") +
                                       std::string(status.exited ? "código " : "sinal ") + std::to_string(status.code) +
                                       std::string(") ao descompactar ") + r.archive;
    f.message = what + (restored ? "; o arquivo anterior foi restaurado." : ".");
    platform::deleteFile(r.archive);
    tell(f.message);
    return f;
}

std::vector<ArchiveReplacer::Finished> ArchiveReplacer::poll()
{
    std::vector<Finished> done;
    for (auto it = m_watches.begin(); it != m_watches.end();) {
        if (const auto status = it->child->poll()) {
            done.push_back(conclude(*it, *status));
            // erase returns the next element, so the iterator stays valid while finished watches
            // are removed.
            it = m_watches.erase(it);
        } else {
            ++it;
        }
    }
    return done;
}

std::vector<ArchiveReplacer::Finished> ArchiveReplacer::finishAll(std::chrono::milliseconds limit)
{
    std::vector<Finished> done;
    for (Watch& w : m_watches) {
        // Each watch gets its own full limit, so the total wait can reach the limit times the
        // number of watches.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        std::optional<platform::ExitStatus> status;
        while (!(status = w.child->poll()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!status) {
            ::kill(w.child->pid(), SIGKILL);
            status = w.child->wait();
        }
        done.push_back(conclude(w, *status));
    }
    m_watches.clear();
    return done;
}

} // namespace update
