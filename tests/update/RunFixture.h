#pragma once

#include "mainscreen/untfrmquenbyupdate.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/RarWriter.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace updatetest {

namespace fs = std::filesystem;

// What the exit hook throws instead of ending the test program.
struct ExitRequested
{
    int code;
};

// The FTP password the catalogue holds (scrambled) for the test servers.
inline const std::string kFtpPassword = "segredo-580417";

std::string readFile(const fs::path& p);
// Local time stamp of a file, as the listing shows it (to the minute).
void setMtime(const fs::path& p, std::time_t t);
std::time_t mtimeOf(const fs::path& p);
std::string rar(const std::string& exeName, const std::string& contents);

// An installation in a Wine-style prefix, a catalogue, the real extractor as WinRAR, and the
// real main screen with its script-checking screen.
class RunFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    fs::path drive() const { return tmp / "prefix/dosdevices/c:"; }
    fs::path inst() const { return tmp / "inst"; }

    void writeConfig(std::uint16_t port, bool passive, const std::string& selector = {});
    // Marks a line (0..4) for update with its executable (Windows form; ignored for line 0).
    void mark(int line, const std::string& exePath = {});
    // Installs a shell script in place of the extractor.
    void extractorScript(const std::string& body);
    // Runs the button's handler; the exit code when the run ended the program, else -1.
    int clickUpdate();
    // Waits for the extractors the run started.
    void finishExtractors();
    std::vector<int> states(int tree) const;
    TTreeView* tree(int line) const;

    testsupport::TempDir tmp;
    std::unique_ptr<testsupport::CurrentDir> cwd;
    std::unique_ptr<testsupport::MessageRecorder> messages;
    std::unique_ptr<Tfrmquenbyupdate> form;
};

} // namespace updatetest
