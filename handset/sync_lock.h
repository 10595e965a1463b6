#pragma once

// The device's iTunes sync lock, taken before the host changes the ringtone files: sync
// notifications posted through the notification proxy and a lock on a file at the top of
// the media partition. Both work on the process's device session and block the caller (up
// to about 3 seconds each), waiting through the handset clock.
bool BeginSync();
// Gives the lock back after it was held at least 3 seconds; false when no lock was held or
// it could not be given back.
bool EndSync();
