#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace ftp {

// Common base of everything that raises notices, so handlers can tell the senders apart.
class TObject
{
public:
    virtual ~TObject() = default;
};

enum TConnectionStatus {
    hsResolving = 0,
    hsConnecting = 1,
    hsConnected = 2,
    hsDisconnecting = 3,
    hsDisconnected = 4,
    hsStatusText = 5,
    ftpTransfer = 6,
    ftpReady = 7,
    ftpAborted = 8,
};

enum TWorkMode { wmRead = 0, wmWrite = 1 };

enum TMaxLineAction { maException, maSplit };

enum TFtpTransferType { ftASCII = 0, ftBinary = 1 };

// Work counts are 64-bit: a 32-bit position would overflow on downloads over 2 GiB.
using TConnectionStatusEvent =
    std::function<void(TObject* ASender, TConnectionStatus AStatus, const std::string& AStatusText)>;
using TWorkBeginEvent = std::function<void(TObject* Sender, TWorkMode AWorkMode, std::int64_t AWorkCountMax)>;
using TWorkEvent = std::function<void(TObject* Sender, TWorkMode AWorkMode, std::int64_t AWorkCount)>;
using TWorkEndEvent = std::function<void(TObject* Sender, TWorkMode AWorkMode)>;
using TNotifyEvent = std::function<void(TObject* Sender)>;

// The default text of a status, formatted with its argument.
std::string statusText(TConnectionStatus status, const std::string& argument = {});

} // namespace ftp
