// Why an instrument operation did not complete, as a value: the desktop program shows it, the
// command line prints it. The exchange itself stays in the log, line by line, as before.
//
//     TDownloadResult result = instrument->download(progress);
//     if (!result.ok()) statusBar.show(result.text());  // "the instrument's memory is empty"
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/vmdata.h"

namespace verdimet {

enum class TFailure {
    none,
    noInstrument,        // no known instrument is connected
    bootLoader,          // it runs its boot loader, where only its firmware can be programmed
    memoryEmpty,         // nothing to download
    unknownImageFormat,  // its memory image format has no record (detail: format and version)
    memoryTooLarge,      // it reports more memory in use than an instrument has (detail: bytes)
    blockFailed,         // a memory block failed after every attempt (detail: its addresses)
    portLost,            // the port stopped working: unplugged or closed (detail: port, cause)
    cancelled,           // stopped on request
    notConfirmed,        // the instrument did not answer "OK" (detail: what was asked)
    memoryChanged,       // the instrument measured since the download: not erased (detail)
    notKept,             // the downloaded record could not be taken (detail: the error)
    badFirmwareFile,     // the firmware file cannot be read, is empty or too large (detail)
    notInBootMode,       // the instrument did not restart into its boot loader
    pageFailed,          // a firmware page was not written (detail: its number and the answer)
    tableIncomplete,     // the N-table reply ended early (detail: the field that failed)
    operationRunning,    // another instrument operation is still running
    unexpected,          // an error nobody foresaw (detail: its text)
};

// The outcome of an instrument operation.
struct TResult {
    TFailure failure = TFailure::none;
    std::string detail;

    bool ok() const { return failure == TFailure::none; }
    // One line for a person: what failed, and where it helps, what to do. "" when ok.
    std::string text() const;

    static TResult failed(TFailure failure, std::string detail = {}) {
        return TResult{failure, std::move(detail)};
    }
};

struct TDownloadResult : TResult {
    TDownloadResult() = default;
    TDownloadResult(TResult result, ko::TRef<TVmData> made)
        : TResult(std::move(result)), record(std::move(made)) {}

    // The instrument's memory as a record; null when the download itself failed (it is there
    // when only taking it failed: notKept).
    ko::TRef<TVmData> record;
    // A download that broke off (a block failed, the line went away, a cancel): the bytes read
    // before the break, from the start of the memory, and how many were asked for.
    std::vector<uint8_t> partialImage;
    int32_t expectedBytes = 0;
};

}  // namespace verdimet
