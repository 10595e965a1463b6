#pragma once

// The names every user of the mobile device library shares: where the registry names the
// library, the services a program starts on a phone, and the phone's sync lock (its lock file
// and the notifications of a sync). handsetlink and TrackVault take them from here, so that both
// reach the same library and meet the same lock.

// Registry values naming the support library's folder and the device library's full path.
inline constexpr char kMobileSupportKey[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Apple Inc.\\Apple Application Support";
inline constexpr char kMobileSupportValue[] = "InstallDir";
inline constexpr char kMobileDeviceKey[] =
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Apple Inc.\\Apple Mobile Device Support\\Shared";
inline constexpr char kMobileDeviceValue[] = "iTunesMobileDeviceDLL";
// The library in the support folder that holds "CFStringCreateWithCString".
inline constexpr char kMobileSupportLibrary[] = "QTMLClient";

inline constexpr char kAfcServiceName[] = "com.apple.afc";
inline constexpr char kNotificationProxyServiceName[] = "com.apple.mobile.notification_proxy";

inline constexpr char kSyncLockFile[] = "/com.apple.itunes.lock_sync";
inline constexpr char kSyncWillStart[] = "com.apple.itunes-mobdev.syncWillStart";
inline constexpr char kSyncLockRequest[] = "com.apple.itunes-mobdev.syncLockRequest";
inline constexpr char kSyncDidStart[] = "com.apple.itunes-mobdev.syncDidStart";
inline constexpr char kSyncDidFinish[] = "com.apple.itunes-mobdev.syncDidFinish";
