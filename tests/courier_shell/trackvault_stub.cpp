// A library named like TrackVault that lacks two of its three entry points.
extern "C" __attribute__((visibility("default"))) void Initialize_TrackVault() {}
