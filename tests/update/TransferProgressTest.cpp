// The progress display's handlers on the real main screen.
#include "mainscreen/untfrmquenbyupdate.h"
#include "platform/core/DateTime.h"
#include "tests/support/EnvVar.h"
#include "tests/support/TempDir.h"
#include "tests/support/WinePrefix.h"
#include "tests/update/LocaleSupport.h"

#include <QProgressBar>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using platform::TDateTime;

// A fixed start instant. Later clocks add fractions of a day, since TDateTime counts in days.
const TDateTime kStart = *platform::encodeDate(2026, 3, 5) + *platform::encodeTime(10, 0, 0, 0);

// One locale under test, with the counter expected mid-transfer, the rate text and the counter
// expected at the end.
struct LocaleCase
{
    const char* locale;
    const char* counter;
    const char* rate;
    const char* endCounter;
};

// Lets GoogleTest print a case by its locale name alone.
void PrintTo(const LocaleCase& c, std::ostream* os)
{
    *os << c.locale;
}

class TransferProgressTest : public ::testing::TestWithParam<LocaleCase>
{
protected:
    void SetUp() override
    {
        // Both locales are compiled into a temporary directory that LOCPATH points at. LC_ALL is
        // removed so it cannot override LC_NUMERIC.
        ASSERT_TRUE(updatetest::buildLocale(locales.path(), "pt_BR", "UTF-8"));
        ASSERT_TRUE(updatetest::buildLocale(locales.path(), "en_US", "UTF-8"));
        ::setenv("LOCPATH", locales.path().c_str(), 1);
        ::setenv("LC_NUMERIC", GetParam().locale, 1);
        ::unsetenv("LC_ALL");
        form = std::make_unique<Tfrmquenbyupdate>();
    }
    void TearDown() override
    {
        form.reset();
        ::unsetenv("LOCPATH");
        ::unsetenv("LC_NUMERIC");
    }

    testsupport::TempDir locales;
    std::unique_ptr<Tfrmquenbyupdate> form;
};

TEST_P(TransferProgressTest, TextsFollowTheLocale)
{
    const LocaleCase& c = GetParam();
    // 2000000 bytes is 1953 KB after integer division by 1024 (1953.125), the total shown in the
    // counters.
    form->CurrentFileSize = 2000000;
    {
        platform::FixedClock clock(kStart);
        // Begin records kStart as the start time, with a count of zero.
        form->ftpupdateWorkBegin(&form->ftpupdate, ftp::wmRead, 0);
        // The first call in the same millisecond: no rate yet, no time.
        form->ftpupdateWork(&form->ftpupdate, ftp::wmRead, 32768);
        // With no elapsed time the rate is zero with two decimals in the locale's separator, and
        // no download-time part follows.
        EXPECT_EQ(form->lblstatus->Caption().toStdString(), std::string("Taxa de Transferencia: 0") +
                                                                (std::string(c.locale).starts_with("pt") ? "," : ".") +
                                                                "00 KB/s; ");
    }
    {
        // 65.5 seconds later, written as a fraction of a day.
        platform::FixedClock clock(kStart + 65.5 / 86400);
        // For 1234567 bytes: the counter shows 1205 KB (1205.6 truncated), the gauge 61 percent
        // (61.7 truncated), and the rate 1205.6/65.5 ≈ 18.41 KB/s; 65.5 s reads as 0 h 1 min 5 s.
        form->ftpupdateWork(&form->ftpupdate, ftp::wmRead, 1234567);
    }
    EXPECT_EQ(form->lblcontador->Caption().toStdString(), c.counter);
    EXPECT_EQ(form->lblstatus->Caption().toStdString(),
              std::string("Taxa de Transferencia: ") + c.rate + " KB/s; Tempo de download  0: 1: 5");
    EXPECT_EQ(form->Gauge1->Progress(), 61);

    // The end drops the transferred part and shows the total alone, and the status names the mode.
    form->ftpupdateWorkEnd(&form->ftpupdate, ftp::wmRead);
    EXPECT_EQ(form->lblstatus->Caption(), QStringLiteral("Download!!"));
    EXPECT_EQ(form->lblcontador->Caption().toStdString(), c.endCounter);
    form->ftpupdateWorkEnd(&form->ftpupdate, ftp::wmWrite);
    EXPECT_EQ(form->lblstatus->Caption(), QStringLiteral("Upload!!"));
}

// Test names take the first five characters of the locale, e.g. pt_BR.
INSTANTIATE_TEST_SUITE_P(Locales, TransferProgressTest,
                         ::testing::Values(LocaleCase{"pt_BR.UTF-8", "Transferidos: 1.205 Kb de 1.953 Kb", "18,41",
                                                      "Transferidos: 1.953 Kb"},
                                           LocaleCase{"en_US.UTF-8", "Transferidos: 1,205 Kb de 1,953 Kb", "18.41",
                                                      "Transferidos: 1,953 Kb"}),
                         [](const auto& info) { return std::string(info.param.locale).substr(0, 5); });

// Zero and negative sizes cannot be divided by, so the gauge stays at 0 and the counter leaves out
// the " de " total.
TEST(TransferProgressScreenTest, SizesThatCannotBeDividedKeepTheGaugeInRange)
{
    Tfrmquenbyupdate form;
    for (const std::int32_t size : {0, -1}) {
        form.CurrentFileSize = size;
        platform::FixedClock clock(kStart);
        form.ftpupdateWorkBegin(&form.ftpupdate, ftp::wmRead, 0);
        // 5 * 1024 bytes shows as 5 Kb.
        form.ftpupdateWork(&form.ftpupdate, ftp::wmRead, 5 * 1024);
        EXPECT_EQ(form.Gauge1->Progress(), 0) << size;
        EXPECT_TRUE(form.lblcontador->Caption().startsWith(QStringLiteral("Transferidos: 5 Kb"))) << size;
        EXPECT_FALSE(form.lblcontador->Caption().contains(QStringLiteral(" de "))) << size;
        form.ftpupdateWorkEnd(&form.ftpupdate, ftp::wmRead);
        // With no usable size, the end shows the bytes transferred instead of a total.
        EXPECT_EQ(form.lblcontador->Caption(), QStringLiteral("Transferidos: 5 Kb")) << size;
    }
}

// Reports closer together than 50 ms only count; the display follows at the next one after that.
TEST(TransferProgressScreenTest, DisplayRefreshesAtMostEveryFiftyMilliseconds)
{
    // Numbers without grouping, whatever locale the test runs under.
    const testsupport::ScopedEnv cLocale("LC_ALL", "C");
    Tfrmquenbyupdate form;
    // 1 MiB, so the total reads 1024 Kb and 32768 bytes is 3.125 percent.
    form.CurrentFileSize = 1024 * 1024;
    // Each report runs under its own clock, ms milliseconds after kStart, and returns the counter
    // text it left.
    const auto at = [&](double ms, std::int64_t count) {
        platform::FixedClock clock(kStart + ms / platform::MSecsPerDay);
        form.ftpupdateWork(&form.ftpupdate, ftp::wmRead, count);
        return form.lblcontador->Caption().toStdString();
    };
    {
        platform::FixedClock clock(kStart);
        form.ftpupdateWorkBegin(&form.ftpupdate, ftp::wmRead, 0);
    }
    // The report at 0 ms is displayed. The ones at 20 and 49 ms fall within 50 ms of it and leave
    // the text unchanged.
    EXPECT_EQ(at(0, 32768), "Transferidos: 32 Kb de 1024 Kb");
    EXPECT_EQ(at(20, 65536), "Transferidos: 32 Kb de 1024 Kb");
    // The gauge also keeps the displayed count: 3.125 truncated to 3.
    EXPECT_EQ(form.Gauge1->Progress(), 3);
    EXPECT_EQ(at(49, 98304), "Transferidos: 32 Kb de 1024 Kb");
    // At 51 ms the threshold is passed, and both counter and gauge jump to the latest count:
    // 131072 bytes = 128 Kb = 12 percent (12.5 truncated).
    EXPECT_EQ(at(51, 131072), "Transferidos: 128 Kb de 1024 Kb");
    EXPECT_EQ(form.Gauge1->Progress(), 12);
    // The end shows the whole size whatever was skipped.
    form.ftpupdateWorkEnd(&form.ftpupdate, ftp::wmRead);
    // 1024 Kb, although the last displayed count was 128 Kb.
    EXPECT_EQ(form.lblcontador->Caption().toStdString(), "Transferidos: 1024 Kb");
}

TEST(TransferProgressScreenTest, StatusTexts)
{
    Tfrmquenbyupdate form;
    // Each status maps to a fixed panel text, except hsStatusText, which shows the client's own
    // text.
    const std::pair<ftp::TConnectionStatus, const char*> cases[] = {
        {ftp::hsResolving, "Resolvendo.."},
        {ftp::hsConnecting, "Conectando.."},
        {ftp::hsConnected, "Conectado ao Servidor FTP! Aguarde.."},
        {ftp::hsDisconnecting, "Desconectando.."},
        {ftp::hsStatusText, "texto do cliente"},
        {ftp::ftpTransfer, "Transferindo.."},
        {ftp::ftpReady, "Lendo..."},
        {ftp::ftpAborted, "Abortado!"},
        {ftp::hsDisconnected, "Desconectado!"},
    };
    // Non-default gauge values, so the reset after hsDisconnected can be seen.
    form.Gauge1->setProgress(40);
    form.Gauge1->setMaxValue(300);
    form.ProgressBar1->show();
    for (const auto& [status, text] : cases) {
        // The statuses run in table order with hsDisconnected last, so the checks after the loop
        // see its reset.
        form.ftpupdateStatus(&form.ftpupdate, status, "texto do cliente");
        EXPECT_EQ(form.StatusBar1->PanelText(0).toStdString(), text);
    }
    // Disconnection resets the gauge.
    EXPECT_EQ(form.Gauge1->Progress(), 0);
    // The reset also restores the 100 maximum and the yellow colour, and hides ProgressBar1.
    EXPECT_EQ(form.Gauge1->MaxValue(), 100);
    EXPECT_EQ(form.Gauge1->ForeColor(), clYellow);
    EXPECT_FALSE(form.ProgressBar1->isVisible());
}

TEST(TransferProgressScreenTest, SairClosesTheScreenOutsideARun)
{
    testsupport::TempDir dir;
    // A prefix with a system registry exists before the form is built, as in the run fixture.
    testsupport::WinePrefix prefix(dir.path());
    prefix.writeSystemReg(testsupport::WinePrefix::systemReg(false, "C:\\Program Files"));
    Tfrmquenbyupdate form;
    form.show();
    ASSERT_TRUE(form.isVisible());
    // With no run in progress, the button closes the screen.
    form.bfecharClick();
    EXPECT_FALSE(form.isVisible());
}

} // namespace
