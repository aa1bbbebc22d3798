#pragma once

#include "platform/core/Process.h"
#include "update/UpdateRules.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace update {

// Replaces a line's executable from its archive: backup, delete, wait, start the extractor.
// Unlike WinRAR's callers of old, it never leaves the installation without the executable:
// the backup is checked before anything is deleted, and the extractor is watched (without
// blocking) so that a failure puts the backup back.
class ArchiveReplacer
{
public:
    std::function<void(const std::string&)> ShowMessage;

    // Returns false when the run must be marked failed. On any failure the archive is deleted,
    // so the next run downloads it again and retries.
    bool replace(const ProductLine& line, const Replacement& r);

    // Extractors still running.
    bool pending() const { return !m_watches.empty(); }

    struct Finished
    {
        Replacement replacement;
        bool failed = false;
        std::string message;
    };
    // Extractors that have ended since the last call; their failures are mended and told
    // through ShowMessage. Never blocks.
    std::vector<Finished> poll();
    // Waits for every extractor (at the end of the program), up to the limit each; one still
    // running then is stopped and treated as failed.
    std::vector<Finished> finishAll(std::chrono::milliseconds limit);

private:
    struct Watch
    {
        Replacement replacement;
        bool hadBackup = false;
        std::unique_ptr<platform::ChildProcess> child;
    };
    Finished conclude(Watch& w, const platform::ExitStatus& status);
    void tell(const std::string& text);
    // Puts the backup back in place of the executable; false when there was none to put.
    bool restore(const Replacement& r, bool hadBackup);

    std::vector<Watch> m_watches;
};

} // namespace update
