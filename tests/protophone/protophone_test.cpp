// The protocol phone as libimobiledevice and libusbmuxd meet it: every request the mobile-device
// layer makes, answered as a phone answers, and each of its faults as the library reports it.
#include <gtest/gtest.h>
#include <libimobiledevice/afc.h>
#include <libimobiledevice/libimobiledevice.h>
#include <libimobiledevice/lockdown.h>
#include <libimobiledevice/notification_proxy.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <usbmuxd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/temp_folder.h"
#include "tests/protophone/proto_phone.h"
#include "tests/support/files.h"

namespace {

using protophone::Fault;
using protophone::ProtoPhone;

// One phone, reached by this process's libusbmuxd through its socket.
class ProtoPhoneTest : public ::testing::Test {
 protected:
  // Stays above media, whose initializer reads temp.path(): members are initialized in the order
  // they are declared.
  platform::TempFolder temp{"protophone"};
  std::string media = temp.path() + "media";
  std::unique_ptr<ProtoPhone> phone;
  idevice_t device = nullptr;
  lockdownd_client_t lockdown = nullptr;

  // The folder is made first because ProtoPhone requires an existing one. The address is set
  // before any library call of the test, so that libusbmuxd connects to this phone and not to the
  // system's usbmuxd.
  void SetUp() override {
    mkdir(media.c_str(), 0755);
    phone = std::make_unique<ProtoPhone>(media);
    setenv("USBMUXD_SOCKET_ADDRESS", phone->SocketAddress().c_str(), 1);
  }
  // Releases in the reverse order of creation: the client works over the device, and both reach
  // the phone through its socket. The checks cover tests that never call Open() and an Open() that
  // stopped halfway.
  void TearDown() override {
    if (lockdown) lockdownd_client_free(lockdown);
    if (device) idevice_free(device);
    phone.reset();
    unsetenv("USBMUXD_SOCKET_ADDRESS");
  }

  // The steps of the mobile-device layer up to a session.
  lockdownd_error_t Open() {
    // A failed lookup is folded into a lockdown error, so that callers compare one error type for
    // all three steps.
    if (idevice_new_with_options(&device, phone->Udid().c_str(), IDEVICE_LOOKUP_USBMUX) != IDEVICE_E_SUCCESS)
      return LOCKDOWN_E_MUX_ERROR;
    // The variant without a handshake neither pairs nor starts a session by itself, so a refusal
    // such as InvalidHostID comes back from the next call unaltered. When that call fails, device
    // and lockdown stay set and must be freed before another Open().
    lockdownd_error_t error = lockdownd_client_new(device, &lockdown, "protophone_test");
    if (error != LOCKDOWN_E_SUCCESS) return error;
    return lockdownd_start_session(lockdown, HostId().c_str(), nullptr, nullptr);
  }
  // Asks usbmuxd's side for the record, not the phone. It therefore gives "" after Unpair(), yet
  // still gives an ID after ResetPairing(), which is what lets Open() get as far as the refusal.
  std::string HostId() {
    char* data = nullptr;
    std::uint32_t size = 0;
    if (usbmuxd_read_pair_record(phone->Udid().c_str(), &data, &size) != 0) return {};
    plist_t record = nullptr;
    // record stays null when the data cannot be parsed; the lookup below allows for that and the
    // result is then "".
    plist_from_xml(data, size, &record);
    std::free(data);
    char* text = nullptr;
    plist_t node = record ? plist_dict_get_item(record, "HostID") : nullptr;
    if (node) plist_get_string_val(node, &text);
    // Copied before the release below; plist_get_string_val hands out its own allocation, which
    // the caller frees apart from the record.
    std::string id = text ? text : "";
    std::free(text);
    plist_free(record);
    return id;
  }
  // Needs a successful Open() first. A refused service gives a null client and the reason in
  // *error; otherwise the caller owns the client and frees it.
  afc_client_t StartAfc(lockdownd_error_t* error = nullptr) {
    lockdownd_service_descriptor_t service = nullptr;
    lockdownd_error_t started = lockdownd_start_service(lockdown, "com.apple.afc", &service);
    if (error) *error = started;
    afc_client_t afc = nullptr;
    if (started == LOCKDOWN_E_SUCCESS) afc_client_new(device, service, &afc);
    // The descriptor is needed only to make the connection, so it is released here and the client
    // lives on without it.
    lockdownd_service_descriptor_free(service);
    return afc;
  }
};

TEST_F(ProtoPhoneTest, IsListedWhileAttached) {
  usbmuxd_device_info_t* list = nullptr;
  ASSERT_GE(usbmuxd_get_device_list(&list), 0);
  // The library ends the list with an entry whose handle is 0, so finding it in first place means
  // an empty list.
  EXPECT_EQ(list[0].handle, 0u) << "not plugged in";
  usbmuxd_device_list_free(&list);
  phone->Attach();
  ASSERT_EQ(usbmuxd_get_device_list(&list), 1);
  EXPECT_EQ(list[0].udid, phone->Udid());
  EXPECT_EQ(list[0].conn_type, CONNECTION_TYPE_USB);
  usbmuxd_device_list_free(&list);
}

TEST_F(ProtoPhoneTest, StartsATlsSessionAndItsServices) {
  phone->Attach();
  ASSERT_EQ(Open(), LOCKDOWN_E_SUCCESS);
  char* type = nullptr;
  ASSERT_EQ(lockdownd_query_type(lockdown, &type), LOCKDOWN_E_SUCCESS) << "over the session's TLS";
  EXPECT_STREQ(type, "com.apple.mobile.lockdown");
  std::free(type);
  plist_t name = nullptr;
  ASSERT_EQ(lockdownd_get_value(lockdown, nullptr, "DeviceName", &name), LOCKDOWN_E_SUCCESS);
  plist_free(name);

  afc_client_t afc = StartAfc();
  ASSERT_NE(afc, nullptr);
  ASSERT_EQ(afc_make_directory(afc, "/iTunes_Control"), AFC_E_SUCCESS);
  std::uint64_t file = 0;
  // Written under a temporary name and renamed once closed, so the final name never shows a
  // half-written file.
  ASSERT_EQ(afc_file_open(afc, "/iTunes_Control/a.partial", AFC_FOPEN_WRONLY, &file), AFC_E_SUCCESS);
  std::uint32_t put = 0;
  ASSERT_EQ(afc_file_write(afc, file, "ringtone", 8, &put), AFC_E_SUCCESS);
  EXPECT_EQ(phone->OpenFileCount(), 1);
  ASSERT_EQ(afc_file_close(afc, file), AFC_E_SUCCESS);
  ASSERT_EQ(afc_rename_path(afc, "/iTunes_Control/a.partial", "/iTunes_Control/a"), AFC_E_SUCCESS);
  // AFC paths start at the media folder, so the same file can be read directly from the host's
  // disk.
  EXPECT_EQ(testsupport::ReadFile(media + "/iTunes_Control/a"), "ringtone");
  char** info = nullptr;
  ASSERT_EQ(afc_get_file_info(afc, "/iTunes_Control/a", &info), AFC_E_SUCCESS);
  // The answer is a null-terminated list of keys and values in turn: info[0] is a key and info[1]
  // its value, here the 8 bytes of "ringtone".
  EXPECT_STREQ(info[0], "st_size");
  EXPECT_STREQ(info[1], "8");
  afc_dictionary_free(info);
  char** names = nullptr;
  ASSERT_EQ(afc_read_directory(afc, "/iTunes_Control", &names), AFC_E_SUCCESS);
  std::vector<std::string> listed;
  for (char** entry = names; *entry; ++entry) listed.emplace_back(*entry);
  afc_dictionary_free(names);
  EXPECT_EQ(listed, (std::vector<std::string>{".", "..", "a"}));
  ASSERT_EQ(afc_file_open(afc, "/iTunes_Control/a", AFC_FOPEN_RDONLY, &file), AFC_E_SUCCESS);
  char buffer[16] = {};
  std::uint32_t got = 0;
  // Asks for 16 bytes of an 8-byte file: a short read is a success, and got, not the buffer size,
  // gives the length of the text.
  ASSERT_EQ(afc_file_read(afc, file, buffer, sizeof buffer, &got), AFC_E_SUCCESS);
  EXPECT_EQ(std::string(buffer, got), "ringtone");
  ASSERT_EQ(afc_file_lock(afc, file, AFC_LOCK_EX), AFC_E_SUCCESS);
  ASSERT_EQ(afc_file_lock(afc, file, AFC_LOCK_UN), AFC_E_SUCCESS);
  afc_file_close(afc, file);
  // Removal is not recursive: the folder still holds "a", so it is refused and the file stays.
  EXPECT_EQ(afc_remove_path(afc, "/iTunes_Control"), AFC_E_DIR_NOT_EMPTY);
  EXPECT_EQ(afc_remove_path(afc, "/iTunes_Control/missing"), AFC_E_OBJECT_NOT_FOUND);
  // A path that climbs out of the media folder is refused as an argument error, before it can
  // touch the host's files.
  EXPECT_EQ(afc_file_open(afc, "/../outside", AFC_FOPEN_WRONLY, &file), AFC_E_INVALID_ARG);
  char** device_info = nullptr;
  ASSERT_EQ(afc_get_device_info(afc, &device_info), AFC_E_SUCCESS);
  afc_dictionary_free(device_info);
  afc_client_free(afc);
  // Both successful opens were closed and the refused one must not count, so the number returns to
  // 0.
  EXPECT_EQ(phone->OpenFileCount(), 0);

  lockdownd_service_descriptor_t service = nullptr;
  ASSERT_EQ(lockdownd_start_service(lockdown, "com.apple.mobile.notification_proxy", &service),
            LOCKDOWN_E_SUCCESS);
  np_client_t proxy = nullptr;
  ASSERT_EQ(np_client_new(device, service, &proxy), NP_E_SUCCESS);
  lockdownd_service_descriptor_free(service);
  ASSERT_EQ(np_post_notification(proxy, "com.apple.itunes-mobdev.syncWillStart"), NP_E_SUCCESS);
  np_client_free(proxy);  // waits for the proxy's answer to Shutdown
  EXPECT_EQ(phone->Notifications(), (std::vector<std::string>{"com.apple.itunes-mobdev.syncWillStart"}));
  // Open() passes null for the session ID and so never learns it. The phone numbers sessions from
  // 1, which makes the first one of this test "session-1".
  EXPECT_EQ(lockdownd_stop_session(lockdown, "session-1"), LOCKDOWN_E_SUCCESS);
}

// Each refusal as libimobiledevice reports it.
TEST_F(ProtoPhoneTest, RefusesAsAPhoneDoes) {
  phone->Attach();
  phone->ResetPairing();
  EXPECT_EQ(Open(), LOCKDOWN_E_INVALID_HOST_ID) << "a reset pairing";
  phone->Trust();
  // Open() overwrites both members, so the first pair is freed here. Setting them to null keeps
  // TearDown() from freeing them again if the second Open() fails early.
  lockdownd_client_free(lockdown);
  lockdown = nullptr;
  idevice_free(device);
  device = nullptr;
  ASSERT_EQ(Open(), LOCKDOWN_E_SUCCESS);
  // Locking affects the start of services, not the session already open: the same session starts
  // AFC again further down, once the phone is unlocked.
  phone->SetLocked(true);
  lockdownd_error_t error = LOCKDOWN_E_SUCCESS;
  EXPECT_EQ(StartAfc(&error), nullptr);
  EXPECT_EQ(error, LOCKDOWN_E_PASSWORD_PROTECTED) << "locked";
  phone->SetLocked(false);
  // With the default skip 0 and count 1 only the next start of this service fails, so the
  // StartAfc() after the refused one succeeds without ClearFaults().
  phone->FailNamed("StartService:com.apple.afc", Fault{"ServiceProhibited", 0});
  EXPECT_EQ(StartAfc(&error), nullptr);
  EXPECT_EQ(error, LOCKDOWN_E_SERVICE_PROHIBITED);
  afc_client_t afc = StartAfc();
  ASSERT_NE(afc, nullptr);
  phone->FailNamed("AFCDirectoryCreate", Fault{"", AFC_E_NO_SPACE_LEFT});
  EXPECT_EQ(afc_make_directory(afc, "/a"), AFC_E_NO_SPACE_LEFT);
  EXPECT_EQ(afc_make_directory(afc, "/a"), AFC_E_SUCCESS) << "once";
  // 0 means the very next call, whatever its name. The client gets no answer and its connection is
  // gone, so all it is used for afterwards is being freed.
  phone->DropAtCall(0);
  EXPECT_NE(afc_make_directory(afc, "/b"), AFC_E_SUCCESS) << "dropped";
  afc_client_free(afc);
}

TEST_F(ProtoPhoneTest, AnUnpairedPhoneIsPairedWhenTheUserTrustsIt) {
  struct Heard {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> events;
  };
  // The listener stays subscribed until the process ends, as the product's one watch does:
  // leaving cancels libusbmuxd's event thread inside whatever call it waits in, which
  // ThreadSanitizer cannot follow out of an uninstrumented library. Its state is reachable
  // through libusbmuxd's list of listeners.
  auto* heard = new Heard;
  phone->Unpair();
  usbmuxd_subscription_context_t context = nullptr;
  // The callback runs on libusbmuxd's own thread, hence the mutex. It captures nothing, since the
  // C interface takes a plain function pointer; its state arrives through the last argument.
  ASSERT_EQ(usbmuxd_events_subscribe(
                &context,
                [](const usbmuxd_event_t* event, void* data) {
                  auto* h = static_cast<Heard*>(data);
                  std::lock_guard lock(h->mutex);
                  h->events.push_back(event->event);
                  h->changed.notify_all();
                },
                heard),
            0);
  // n is the total heard since subscribing, not the number of new events. The condition is tested
  // before sleeping, so an event that came early is not missed, and a lost one fails the test
  // after 20 seconds instead of hanging it.
  auto waitFor = [&](std::size_t n) {
    std::unique_lock lock(heard->mutex);
    return heard->changed.wait_for(lock, std::chrono::seconds(20), [&] { return heard->events.size() >= n; });
  };
  phone->Attach();
  ASSERT_TRUE(waitFor(1));
  EXPECT_EQ(HostId(), "") << "no record before the answer";
  phone->Trust();
  ASSERT_TRUE(waitFor(2));
  EXPECT_NE(HostId(), "");
  phone->Detach();
  ASSERT_TRUE(waitFor(3));
  // Still needed at the end, because the listener remains subscribed and its thread may use the
  // vector.
  std::lock_guard lock(heard->mutex);
  EXPECT_EQ(heard->events, (std::vector<int>{UE_DEVICE_ADD, UE_DEVICE_PAIRED, UE_DEVICE_REMOVE}));
}

}  // namespace
