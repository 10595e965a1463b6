#pragma once

// Control of simulated phones, for tests and benchmarks. A simulated phone is a folder that
// stands for the phone's media partition; attaching it tells every subscriber of device
// notifications, as plugging in a real phone would. Attach and detach return after the
// subscribers' callbacks have returned (at once when called from such a callback).
//
// Programs that each simulate a phone over the same folder share its sync lock (a lock on the
// lock file itself), as two programs on one real phone do.
//
// The setting SUITE_SIMULATED_PHONE=<folder> attaches one simulated phone on that folder at the
// first subscription, so the programs can be run against it by hand; SUITE_MOBILEDEVICE_USB=0
// leaves real phones out.

#include <cstddef>
#include <cstdint>

extern "C" {
// A new phone over an existing folder, detached, paired, 16 GiB total and 8 GiB free; 0 on failure.
std::int32_t SimPhoneCreate(const char* mediaFolder);
// Detaches the phone when attached; its number is no longer valid afterwards.
void SimPhoneDestroy(std::int32_t phone);
std::int32_t SimPhoneAttach(std::int32_t phone);
std::int32_t SimPhoneDetach(std::int32_t phone);
// The figures the phone reports as "FSTotalBytes" and "FSFreeBytes".
void SimPhoneSetSpace(std::int32_t phone, std::uint64_t totalBytes, std::uint64_t freeBytes);
// A value the phone gives about itself (AMDeviceCopyValue); an empty value removes it. A new phone
// says it is "iPhone", product type "iPhone3,1", serial "SIM0000001", version "6.1".
void SimPhoneSetValue(std::int32_t phone, const char* key, const char* value);
// Pairing an attached phone that was not paired announces it to the subscribers again, as
// libimobiledevice reports a pairing; returns after they were told.
void SimPhoneSetPaired(std::int32_t phone, std::int32_t paired);
// The call named `call` (an exported function's name, "AMDeviceStartService:<service>" for
// one service) runs normally `skip` times, then returns `result` `count` times (-1: always).
void SimPhoneSetFault(std::int32_t phone, const char* call, std::int32_t skip, std::int32_t count,
                      std::int32_t result);
// Whatever its name, the call made after `skip` further calls, and then `count` - 1 more (-1:
// every later call), return `result`; for sweeps that fail each call of an operation in turn.
void SimPhoneSetFaultAtCall(std::int32_t phone, std::int32_t skip, std::int32_t count, std::int32_t result);
// The next call named `call` (as for SimPhoneSetFault) throws an exception carrying `what` from
// inside the library, as a fault of the library's own would; the call returns its failure code.
void SimPhoneSetThrow(std::int32_t phone, const char* call, const char* what);
// The phone is unplugged at the call made after `skip` further calls: it is detached and
// subscribers hear of it, while the call and every later one fail; negative: never.
void SimPhoneSetUnplugAtCall(std::int32_t phone, std::int32_t skip);
// Clears every kind of fault and a planned unplug.
void SimPhoneClearFaults(std::int32_t phone);
// How often the named call was made since the phone was created or the counts were cleared.
std::int32_t SimPhoneCallCount(std::int32_t phone, const char* call);
// How many calls of any name were made since then.
std::int32_t SimPhoneTotalCallCount(std::int32_t phone);
void SimPhoneClearCallCounts(std::int32_t phone);
// File references, service connections and AFC connections open on the phone.
std::int32_t SimPhoneOpenFileCount(std::int32_t phone);
std::int32_t SimPhoneOpenConnectionCount(std::int32_t phone);
// Whether a session is connected (between a successful AMDeviceConnect and AMDeviceDisconnect).
std::int32_t SimPhoneIsConnected(std::int32_t phone);
// The notifications posted to the phone, each followed by "\n"; returns the length needed.
std::size_t SimPhoneNotificationLog(std::int32_t phone, char* buffer, std::size_t size);
void SimPhoneClearNotificationLog(std::int32_t phone);
// Real phones over USB are watched unless this was called with 0 before the first subscription;
// called with 1 after it, the watch starts then.
void SimPhoneSetUsbEnabled(std::int32_t enabled);
}
