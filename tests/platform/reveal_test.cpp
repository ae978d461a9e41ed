// reveal_in_folder: the file manager on the session bus, and the fallback to the folder.

#include <signal.h>
#include <sys/stat.h>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/json.hpp"
#include "support/background_process.hpp"
#include "support/test_support.hpp"

namespace kestrin {
namespace {

namespace fs = std::filesystem;
using test::BackgroundProcess;
using test::TempDir;

// A message bus of the test's own, with no services that start on demand.
class PrivateBus {
public:
    // The socket path is chosen here, so address() needs no parsing of the daemon's output. The
    // policy lets any client own any name, which FakeFileManager relies on to claim its own.
    explicit PrivateBus(const fs::path& dir) : socket_(dir / "bus") {
        const auto config = dir / "bus.conf";
        test::write_file(config,
                         "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                         "<busconfig><type>session</type><listen>unix:path=" +
                             socket_.string() +
                             "</listen><auth>EXTERNAL</auth>"
                             "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                             "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        // --nofork keeps the daemon as the direct child, so that stop() signals the right process.
        // The printed address serves as the sign that it is ready.
        daemon_ = std::make_unique<BackgroundProcess>(
            std::vector<std::string>{"dbus-daemon", "--nofork", "--config-file=" + config.string(), "--print-address=1"},
            std::vector<std::string>{}, dir);
        // A complete line on standard output means the bus is listening; clients that connect
        // sooner could fail.
        if (!test::wait_until([&] { return daemon_->out().find('\n') != std::string::npos; }))
            throw std::runtime_error("dbus-daemon did not start: " + daemon_->err());
    }
    ~PrivateBus() { daemon_->stop(SIGTERM); }
    std::string address() const { return "unix:path=" + socket_.string(); }

private:
    fs::path socket_;
    std::unique_ptr<BackgroundProcess> daemon_;
};

// Owns org.freedesktop.FileManager1 on a bus and records the ShowItems calls it receives.
class FakeFileManager {
public:
    // Starts the thread, then blocks until run() reports through ready_. A test that gets past
    // this line can count on the object being registered and the name request having been
    // answered.
    explicit FakeFileManager(const std::string& address) : thread_([this, address] { run(address); }) {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [this] { return ready_; });
        if (!error_.empty()) throw std::runtime_error(error_);
    }
    ~FakeFileManager() {
        {
            // The lock is released before the join because run() takes the same mutex to clear
            // loop_ on its way out; holding it across the join would deadlock.
            std::lock_guard<std::mutex> lock(mutex_);
            if (loop_ != nullptr) g_main_loop_quit(loop_);
        }
        thread_.join();
    }
    // Each call as its URIs followed by the startup id.
    std::vector<std::vector<std::string>> calls() {
        // Returns a copy, because on_call appends to the list from the other thread.
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

private:
    // Static because GDBus takes a plain function pointer; the object comes back through the user
    // data given at registration. It runs on the thread of run(), whose context was the default
    // when the object was registered.
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* params, GDBusMethodInvocation* invocation, gpointer self_ptr) {
        auto* self = static_cast<FakeFileManager*>(self_ptr);
        if (g_strcmp0(method, "ShowItems") != 0) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
            return;
        }
        GVariantIter* iter = nullptr;
        const gchar* startup = nullptr;
        // The iterator belongs to this function and must be freed. "&s" borrows its string from
        // params, so the strings are copied into the call before the handler returns.
        g_variant_get(params, "(as&s)", &iter, &startup);
        std::vector<std::string> call;
        const gchar* uri = nullptr;
        while (g_variant_iter_next(iter, "&s", &uri)) call.emplace_back(uri);
        g_variant_iter_free(iter);
        call.emplace_back(startup);
        {
            // Recorded before the reply is sent, so a caller that has its answer can be sure that
            // calls() already includes the call.
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->calls_.push_back(std::move(call));
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }

    void run(const std::string& address) {
        GMainContext* context = g_main_context_new();
        // Pushed before the connection is made and the object registered, since GDBus delivers
        // calls to the context that is the thread's default at registration. Without it, calls
        // would go to the global context, which this thread does not run.
        g_main_context_push_thread_default(context);
        GError* err = nullptr;
        // Opens a connection from the address, not the shared session bus of the environment, so
        // the user's own desktop is left alone. The message bus flag makes GDBus do the initial
        // Hello exchange that a bus requires before other calls.
        GDBusConnection* conn = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &err);
        GDBusNodeInfo* node = nullptr;
        if (conn != nullptr) {
            node = g_dbus_node_info_new_for_xml(
                "<node><interface name='org.freedesktop.FileManager1'><method name='ShowItems'>"
                "<arg type='as' name='URIs' direction='in'/><arg type='s' name='StartupId' direction='in'/>"
                "</method></interface></node>",
                nullptr);
            static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
            // Registered before the name is requested, so no call sent to the name can arrive
            // while nothing handles it.
            g_dbus_connection_register_object(conn, "/org/freedesktop/FileManager1", node->interfaces[0], &vtable,
                                              this, nullptr, &err);
        }
        // Also skipped when the connection failed, since err is then set; the failure is passed on
        // below.
        if (err == nullptr) {
            GVariant* r = g_dbus_connection_call_sync(conn, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "RequestName",
                                                      g_variant_new("(su)", "org.freedesktop.FileManager1", 4u),
                                                      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &err);
            if (r != nullptr) g_variant_unref(r);
        }
        GMainLoop* loop = g_main_loop_new(context, FALSE);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The text is copied because err is freed further down. ready_ is set on failure too,
            // otherwise the constructor would wait forever.
            if (err != nullptr) error_ = err->message;
            loop_ = loop;
            ready_ = true;
        }
        cv_.notify_all();
        if (err == nullptr) g_main_loop_run(loop);
        {
            // Cleared under the lock before the loop is released, so the destructor cannot quit a
            // loop that has been freed.
            std::lock_guard<std::mutex> lock(mutex_);
            loop_ = nullptr;
        }
        if (err != nullptr) g_error_free(err);
        g_main_loop_unref(loop);
        if (conn != nullptr) {
            // Closing the connection also makes the bus give up the name.
            g_dbus_connection_close_sync(conn, nullptr, nullptr);
            g_object_unref(conn);
        }
        if (node != nullptr) g_dbus_node_info_unref(node);
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    // Guards ready_, error_, loop_ and calls_, which the test's thread and the bus thread share.
    std::mutex mutex_;
    std::condition_variable cv_;
    bool ready_ = false;
    std::string error_;
    GMainLoop* loop_ = nullptr;
    std::vector<std::vector<std::string>> calls_;
    // Must stay the last member: the thread starts in the initializer list and uses the mutex,
    // condition variable and flags at once, so they have to be constructed first.
    std::thread thread_;
};

// The path a file URI names, decoded by Python.
std::string python_uri_path(const std::string& uri) {
    // The assertion rejects a host, query or fragment. An unescaped "#" in a folder name would
    // turn the rest of the path into a fragment and fail here. Nothing is added after the path, so
    // callers can compare it exactly.
    auto r = test::run_python(
        "import sys, urllib.parse\nu = urllib.parse.urlsplit(sys.argv[1])\n"
        "assert u.scheme == 'file' and u.netloc == '' and not u.query and not u.fragment, u\n"
        "sys.stdout.write(urllib.parse.unquote(u.path))",
        {uri});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// A data and configuration tree whose default application for folders is a script that
// writes the path it was given to a file.
class RevealTest : public ::testing::Test {
protected:
    TempDir tmp;
    fs::path opened = tmp / "opened";
    // The space, é, # and % all need percent-encoding in a URI, so a path pasted in unescaped
    // would not come back the same.
    fs::path photos = tmp / "My Photos é #1 100%";
    fs::path file = photos / "shot 1.png";

    void SetUp() override {
        fs::create_directories(photos);
        fs::create_directories(tmp / "share" / "applications");
        fs::create_directories(tmp / "config");
        const auto script = tmp / "fake-files";
        // Writes to a .part file and then renames it, so a test that waits for the file to exist
        // never reads it half written. Each argument goes on its own line, which would reveal
        // extra arguments.
        test::write_file(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + opened.string() + ".part'\nmv '" +
                                     opened.string() + ".part' '" + opened.string() + "'\n");
        ::chmod(script.c_str(), 0755);
        // %f passes a single local path, not a URI, so the script records the folder as plain
        // text. The entry declares the folder type, and mimeapps.list below makes it the default.
        test::write_file(tmp / "share" / "applications" / "kestrin-fake-files.desktop",
                         "[Desktop Entry]\nType=Application\nName=Fake Files\nExec=" + script.string() +
                             " %f\nMimeType=inode/directory;\n");
        test::write_file(tmp / "config" / "mimeapps.list",
                         "[Default Applications]\ninode/directory=kestrin-fake-files.desktop\n");
    }

    // Runs the call in a process of its own, with the bus address and XDG directories replaced so
    // that the user's own applications and defaults play no part. Without a handler, the search
    // directories point below "empty", which is never created, so the fake application cannot be
    // found.
    test::ProcessResult reveal(const std::string& path, const std::string& bus_address, bool with_handler = true) {
        const auto root = with_handler ? tmp.path() : tmp / "empty";
        // Json(path).dump() supplies the quotes and escapes, so any character in the path leaves
        // the argument valid JSON.
        return test::run_process({test::kestrin_call_path(), "reveal_in_folder",
                                  "{\"path\": " + Json(path).dump() + "}"},
                                 {"DBUS_SESSION_BUS_ADDRESS=" + bus_address, "XDG_DATA_HOME=" + (tmp / "data").string(),
                                  "XDG_DATA_DIRS=" + (root / "share").string(),
                                  "XDG_CONFIG_HOME=" + (root / "config").string(), "XDG_CONFIG_DIRS=" + (root / "etc").string(),
                                  "DISPLAY", "WAYLAND_DISPLAY"});
    }
    // Nothing creates this socket, so connecting fails outright, unlike a running bus that has no
    // file manager.
    std::string missing_bus() const { return "unix:path=" + (tmp / "no-bus").string(); }
};

TEST_F(RevealTest, TheFileManagerOnTheSessionBusGetsTheFileUri) {
    PrivateBus bus(tmp.path());
    // Declared after the bus, so it is destroyed first and closes its connection while the daemon
    // still runs.
    FakeFileManager manager(bus.address());
    // Present or not, the path is handed over as it is.
    for (const auto& path : {file, photos / "not there yet.jpg"}) {
        SCOPED_TRACE(path.string());
        // One manager serves both passes and keeps its list, so the check is for one more call
        // than before.
        const auto before = manager.calls().size();
        auto r = reveal(path.string(), bus.address());
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out, "null\n");
        const auto calls = manager.calls();
        ASSERT_EQ(calls.size(), before + 1);
        ASSERT_EQ(calls.back().size(), 2u);  // one URI and an empty startup id
        EXPECT_EQ(python_uri_path(calls.back()[0]), path.string());
        EXPECT_EQ(calls.back()[1], "");
    }
    EXPECT_FALSE(fs::exists(opened));  // no fallback window as well
}

TEST_F(RevealTest, WithoutAFileManagerOnTheBusTheFolderIsOpened) {
    PrivateBus bus(tmp.path());  // a bus on which nothing owns the file manager's name
    for (const std::string& address : {bus.address(), missing_bus()}) {
        SCOPED_TRACE(address);
        // The file left by the first pass would end the wait at once and hide a second pass that
        // opened nothing.
        fs::remove(opened);
        auto r = reveal(file.string(), address);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(r.out, "null\n");
        // The folder's application is a separate process and may still be writing after
        // reveal_in_folder has replied.
        ASSERT_TRUE(test::wait_until([&] { return fs::exists(opened); }));
        const auto args = test::read_file(opened);
        // Exactly one argument, and it is the containing folder, not the file.
        EXPECT_EQ(args, photos.string() + "\n");
    }
}

TEST_F(RevealTest, WhenNothingCanShowTheFolderTheSystemTextIsReplied) {
    auto r = reveal(file.string(), missing_bus(), false);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out, "\n");
    // rfind with position 0 looks at the start of the text only, so npos means the reply does not
    // begin with those words.
    EXPECT_EQ(r.out.rfind("internal error", 0), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(opened));
}

}  // namespace
}  // namespace kestrin
