#pragma once

// The contract between handsetlink and the mobile device library: the device, AFC and
// notification functions handsetlink binds by name, and the support library's string function.
// The library exports exactly these declarations; handsetlink takes each function's type from
// them, so a signature that changes on one side only does not compile. Every device function
// returns 0 on success and a non-zero code otherwise; no exception leaves them. Texts are
// zero-terminated UTF-8.

#include <cstdint>

// Opaque handles: the library completes them with its own objects, callers only pass them back.
struct AMDevice;
struct AMDServiceConnection;
struct AMDeviceNotification;
struct AFCConnection;
struct AFCKeyValueList;
struct AFCDirectory;
using AMDeviceRef = AMDevice*;
using AFCFileRef = std::uint64_t;
using CFStringRef = const void*;

// What a subscriber is told: the device and the message, 1 attached or 2 detached.
struct AMDeviceNotificationInfo {
  AMDeviceRef device;
  std::uint32_t message;
};
inline constexpr std::uint32_t kDeviceAttached = 1;
inline constexpr std::uint32_t kDeviceDetached = 2;
// A device that was attached unpaired and has been paired since is announced as attached again,
// so that a subscriber that gave it up takes it now; one already serving it ignores the repeat.

using AMDeviceNotificationCallback = void (*)(AMDeviceNotificationInfo* info);

// Result codes this library gives; callers treat any non-zero value as failure. The AFC codes
// are those a real phone gives through libimobiledevice (checked against its header where the
// USB side is built), so the simulated phone answers as a real one would.
inline constexpr std::int32_t kAmdError = 0xE8000001;
// The USB service (usbmuxd) is not running, so no phone can be seen (AMDeviceUsbServiceCheck).
inline constexpr std::int32_t kAmdServiceNotRunning = 0xE8000002;
// Lockdown's refusals keep their reason: kAmdLockdownError plus the number of the lockdown
// error (libimobiledevice's lockdownd_error_t, negated; checked where the USB side is built).
inline constexpr std::int32_t kAmdLockdownError = 0xE8010000;
inline constexpr std::int32_t kAmdSslError = kAmdLockdownError + 5;  // the session's TLS failed
inline constexpr std::int32_t kAmdMuxError = kAmdLockdownError + 8;  // the connection to the phone failed
inline constexpr std::int32_t kAmdPasswordProtected = kAmdLockdownError + 17;  // locked with its passcode
inline constexpr std::int32_t kAmdMissingHostId = kAmdLockdownError + 20;
inline constexpr std::int32_t kAmdInvalidHostId = kAmdLockdownError + 21;  // the phone forgot this computer
inline constexpr std::int32_t kAmdInvalidService = kAmdLockdownError + 27;
inline constexpr std::int32_t kAmdMissingPairRecord = kAmdLockdownError + 29;
inline constexpr std::int32_t kAmdInvalidPairRecord = kAmdLockdownError + 31;
inline constexpr std::int32_t kAmdServiceProhibited = kAmdLockdownError + 34;
inline constexpr std::int32_t kAmdLockdownUnknown = kAmdLockdownError + 256;
// A service was granted but its connection could not be made.
inline constexpr std::int32_t kAmdServiceConnectFailed = 0xE8000003;
inline constexpr std::int32_t kAfcBadHandle = 3;  // no resources: an unknown handle
inline constexpr std::int32_t kAfcInvalidArgument = 7;
inline constexpr std::int32_t kAfcObjectNotFound = 8;
inline constexpr std::int32_t kAfcObjectIsDirectory = 9;
inline constexpr std::int32_t kAfcPermissionDenied = 10;
inline constexpr std::int32_t kAfcNotConnected = 11;
inline constexpr std::int32_t kAfcObjectExists = 16;
inline constexpr std::int32_t kAfcNoSpace = 18;
inline constexpr std::int32_t kAfcOpWouldBlock = 19;
inline constexpr std::int32_t kAfcIoError = 20;
inline constexpr std::int32_t kAfcDirectoryNotEmpty = 33;

// Encodings of CFStringCreateWithCString.
inline constexpr std::uint32_t kCFStringEncodingASCII = 0x0600;
inline constexpr std::uint32_t kCFStringEncodingUTF8 = 0x08000100;

// Open modes of AFCFileRefOpen.
inline constexpr std::uint32_t kAfcModeRead = 1;       // existing file, reading
inline constexpr std::uint32_t kAfcModeReadWrite = 2;  // reading and writing, created when missing
inline constexpr std::uint32_t kAfcModeWrite = 3;      // writing, created or truncated

extern "C" {
std::int32_t AMDeviceNotificationSubscribe(AMDeviceNotificationCallback callback, std::uint32_t unused0,
                                           std::uint32_t unused1, std::uint32_t unused2,
                                           AMDeviceNotification** subscription);
std::int32_t AMDeviceNotificationUnsubscribe(AMDeviceNotification* subscription);
std::int32_t AMDeviceConnect(AMDeviceRef device);
std::int32_t AMDeviceIsPaired(AMDeviceRef device);
std::int32_t AMDeviceValidatePairing(AMDeviceRef device);
std::int32_t AMDeviceStartSession(AMDeviceRef device);
std::int32_t AMDeviceStartService(AMDeviceRef device, CFStringRef serviceName, AMDServiceConnection** service,
                                  std::uint32_t unused);
std::int32_t AMDeviceDisconnect(AMDeviceRef device);
// 0 when phones can be seen: usbmuxd's socket answers, or USB is not watched;
// kAmdServiceNotRunning when usbmuxd is not running. Asks the socket at every call.
std::int32_t AMDeviceUsbServiceCheck();
// A value the device gives about itself in a started session ("DeviceName", "ProductType",
// "SerialNumber", "ProductVersion"), copied into `buffer` of `size` bytes with its terminator; a
// value that does not fit is refused, never cut.
std::int32_t AMDeviceCopyValue(AMDeviceRef device, const char* key, char* buffer, std::uint32_t size);
std::int32_t AMDShutdownNotificationProxy(AMDServiceConnection* proxy);
std::int32_t AMDPostNotification(AMDServiceConnection* proxy, CFStringRef name, std::uint32_t unused);

std::int32_t AFCConnectionOpen(AMDServiceConnection* service, std::uint32_t unused,
                               AFCConnection** connection);
std::int32_t AFCConnectionClose(AFCConnection* connection);
std::int32_t AFCDeviceInfoOpen(AFCConnection* connection, AFCKeyValueList** list);
std::int32_t AFCKeyValueRead(AFCKeyValueList* list, const char** key, const char** value);
std::int32_t AFCKeyValueClose(AFCKeyValueList* list);
std::int32_t AFCFileInfoOpen(AFCConnection* connection, const char* path, AFCKeyValueList** list);
std::int32_t AFCDirectoryOpen(AFCConnection* connection, const char* path, AFCDirectory** directory);
std::int32_t AFCDirectoryRead(AFCConnection* connection, AFCDirectory* directory, const char** name);
std::int32_t AFCDirectoryClose(AFCConnection* connection, AFCDirectory* directory);
std::int32_t AFCDirectoryCreate(AFCConnection* connection, const char* path);
std::int32_t AFCRemovePath(AFCConnection* connection, const char* path);
std::int32_t AFCRenamePath(AFCConnection* connection, const char* from, const char* to);
std::int32_t AFCFileRefOpen(AFCConnection* connection, const char* path, std::uint32_t mode,
                            std::uint32_t unused, AFCFileRef* file);
std::int32_t AFCFileRefRead(AFCConnection* connection, AFCFileRef file, void* buffer, std::uint32_t* length);
std::int32_t AFCFileRefWrite(AFCConnection* connection, AFCFileRef file, const void* buffer,
                             std::uint32_t length);
std::int32_t AFCFileRefClose(AFCConnection* connection, AFCFileRef file);
std::int32_t AFCFileRefLock(AFCConnection* connection, AFCFileRef file);
std::int32_t AFCFileRefUnlock(AFCConnection* connection, AFCFileRef file);

// The support library's: a string naming a service or notification, made once per text and
// encoding and never released. Null for a null text, an unknown encoding, or an ASCII string
// with bytes above 127.
CFStringRef CFStringCreateWithCString(const void* allocator, const char* text, std::uint32_t encoding);
}
