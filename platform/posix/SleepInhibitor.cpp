#include "platform/SleepInhibitor.h"

#include <dbus/dbus.h>
#include <unistd.h>

namespace {

// A login manager that hangs must not hold the run back.
constexpr int ReplyMilliseconds = 2000;

// D-Bus takes only valid UTF-8, and a drive's label may hold anything.
std::string asciiOnly(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) {
            c = '?';
        }
    }
    return out;
}

std::string errorText(const DBusError& error) {
    return error.message != nullptr ? error.message : "no reason given";
}

// The login manager's answer to Inhibit: a descriptor that holds the lock until it is closed.
int askForLock(DBusConnection* bus, const std::string& why, std::string& whyNot) {
    DBusMessage* call =
        dbus_message_new_method_call("org.freedesktop.login1", "/org/freedesktop/login1",
                                     "org.freedesktop.login1.Manager", "Inhibit");
    const std::string reason = asciiOnly(why);
    const char* what = "sleep:idle";
    const char* who = "Orvalin";
    const char* whyText = reason.c_str();
    const char* mode = "block";
    dbus_message_append_args(call, DBUS_TYPE_STRING, &what, DBUS_TYPE_STRING, &who,
                             DBUS_TYPE_STRING, &whyText, DBUS_TYPE_STRING, &mode,
                             DBUS_TYPE_INVALID);
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply =
        dbus_connection_send_with_reply_and_block(bus, call, ReplyMilliseconds, &error);
    dbus_message_unref(call);
    int fd = -1;
    if (reply == nullptr) {
        whyNot = "the login manager did not give a sleep lock (" + errorText(error) + ")";
    } else if (!dbus_message_get_args(reply, &error, DBUS_TYPE_UNIX_FD, &fd, DBUS_TYPE_INVALID)) {
        whyNot = "the login manager's answer held no sleep lock (" + errorText(error) + ")";
        fd = -1;
    }
    if (reply != nullptr) {
        dbus_message_unref(reply);
    }
    dbus_error_free(&error);
    return fd;
}

} // namespace

struct SleepInhibitor::Lock {
    int fd = -1;
    ~Lock() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// A private connection of its own: drives tested at once each take their lock on their own
// thread, and the lock outlives the connection, which ends once it is given.
SleepInhibitor::SleepInhibitor(const std::string& why) : lock_(std::make_unique<Lock>()) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SYSTEM, &error);
    if (bus == nullptr) {
        whyNot_ = "no system bus answers (" + errorText(error) + ")";
        dbus_error_free(&error);
        return;
    }
    dbus_connection_set_exit_on_disconnect(bus, FALSE);
    lock_->fd = askForLock(bus, why, whyNot_);
    dbus_connection_close(bus);
    dbus_connection_unref(bus);
}

SleepInhibitor::~SleepInhibitor() = default;
