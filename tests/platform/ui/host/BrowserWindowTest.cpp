#include "platform/ui/host/BrowserWindow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "platform/base/Paths.h"
#include "tests/platform/ui/host/HostTestSupport.h"
#include "tests/support/TestSupport.h"

namespace jv::ui::host {
namespace {

using jv::test::ReadFile;
using jv::test::ScopedEnv;
using jv::test::TempDir;
using jv::test::WriteFile;

const std::string kUrl = "http://127.0.0.1:4567/jv/open?t=0123456789abcdef";

// A stand-in for a browser program: writes its arguments, one a line, to `record`.
void FakeBrowser(const std::string& path, const std::string& record) {
    WriteFile(path, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + record + "'\n");
    chmod(path.c_str(), 0755);
}

TEST(BrowserWindow, StartsChromiumWithAPrivateProfileAndNoTicketOnItsCommandLine) {
    TempDir bin;
    TempDir temp;
    FakeBrowser(bin.File("chromium"), bin.File("args"));
    ScopedEnv path("PATH", bin.path());
    ScopedEnv tmp("TMPDIR", temp.path());

    std::string folder;
    bool closed = false;
    {
        BrowserWindow window;
        std::string error;
        ASSERT_EQ(window.Open(
                      kUrl, [&] { closed = true; }, &error),
                  BrowserWindow::Kind::Chromium)
            << error;
        folder = window.folder();
        EXPECT_EQ(folder.rfind(temp.path() + "/jorvane-", 0), 0u);
        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        ASSERT_EQ(stat((folder + "/open.html").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        ASSERT_TRUE(test::RunUntil([&] { return closed; }));
        const std::string args = ReadFile(bin.File("args"));
        EXPECT_NE(args.find("--app=file://" + folder + "/open.html\n"), std::string::npos) << args;
        EXPECT_NE(args.find("--user-data-dir=" + folder + "/profile\n"), std::string::npos) << args;
        EXPECT_NE(args.find("--disable-background-networking\n"), std::string::npos);
        EXPECT_EQ(args.find("0123456789abcdef"), std::string::npos) << args;
        EXPECT_NE(ReadFile(folder + "/open.html").find(kUrl), std::string::npos);

        window.ForgetLaunchPage();
        EXPECT_FALSE(paths::FileExists(folder + "/open.html"));
    }
    EXPECT_FALSE(paths::FileExists(folder));
}

// A browser that, asked to end, takes a moment to write its profile as Chromium does.
void SlowToEndBrowser(const std::string& path, const std::string& started) {
    WriteFile(path,
              "#!/bin/sh\n"
              "for a in \"$@\"; do case \"$a\" in --user-data-dir=*) profile=\"${a#--user-data-dir=}\";; esac; done\n"
              "trap 'sleep 0.3; mkdir -p \"$profile\"; echo x > \"$profile/Local State\"; exit 0' TERM\n"
              "echo started > '" +
                  started +
                  "'\n"
                  "while :; do sleep 0.05; done\n");
    chmod(path.c_str(), 0755);
}

TEST(BrowserWindow, ThePrivateFolderIsRemovedOnlyOnceTheBrowserHasEnded) {
    TempDir bin;
    TempDir temp;
    SlowToEndBrowser(bin.File("chromium"), bin.File("started"));
    ScopedEnv path("PATH", bin.path() + ":/usr/bin:/bin");
    ScopedEnv tmp("TMPDIR", temp.path());

    std::string folder;
    {
        BrowserWindow window;
        ASSERT_EQ(window.Open(kUrl, [] {}), BrowserWindow::Kind::Chromium);
        folder = window.folder();
        ASSERT_TRUE(test::RunUntil([&] { return paths::FileExists(bin.File("started")); }));
    }
    EXPECT_FALSE(paths::FileExists(folder));
    // Nothing the browser wrote as it ended comes back after the folder was removed.
    const auto start = std::chrono::steady_clock::now();
    test::RunUntil([&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(600); }, 2);
    EXPECT_FALSE(paths::FileExists(folder));
}

TEST(BrowserWindow, FallsBackToTheDefaultBrowser) {
    TempDir bin;
    TempDir temp;
    FakeBrowser(bin.File("xdg-open"), bin.File("args"));
    ScopedEnv path("PATH", bin.path());
    ScopedEnv tmp("TMPDIR", temp.path());

    BrowserWindow window;
    ASSERT_EQ(window.Open(kUrl, [] {}), BrowserWindow::Kind::DefaultBrowser);
    ASSERT_TRUE(
        test::RunUntil([&] { return paths::FileExists(bin.File("args")) && !ReadFile(bin.File("args")).empty(); }));
    EXPECT_EQ(ReadFile(bin.File("args")), "file://" + window.folder() + "/open.html\n");
}

TEST(BrowserWindow, TheProfileStartsWithTheClipboardGrantedToTheProgramsOriginAndNoCompletions) {
    TempDir bin;
    TempDir temp;
    FakeBrowser(bin.File("chromium"), bin.File("args"));
    ScopedEnv path("PATH", bin.path());
    ScopedEnv tmp("TMPDIR", temp.path());

    BrowserWindow window;
    ASSERT_EQ(window.Open(kUrl, [] {}), BrowserWindow::Kind::Chromium);
    const std::string prefsFile = window.folder() + "/profile/Default/Preferences";
    struct stat info {};
    ASSERT_EQ(stat(prefsFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Only this start's own address, the ticket left out.
    const std::string prefs = ReadFile(prefsFile);
    EXPECT_NE(prefs.find("\"clipboard\":{\"http://127.0.0.1:4567,*\":{\"setting\":1}}"), std::string::npos) << prefs;
    EXPECT_NE(prefs.find("\"profile_enabled\":false"), std::string::npos) << prefs;
    EXPECT_EQ(prefs.find("0123456789abcdef"), std::string::npos) << prefs;
}

TEST(BrowserWindow, OriginOfAnAddress) {
    const struct {
        const char* url;
        const char* origin;
    } cases[] = {
        {"http://127.0.0.1:4567/jv/open?t=1", "http://127.0.0.1:4567"},
        {"http://127.0.0.1:4567?t=1", "http://127.0.0.1:4567"},
        {"http://127.0.0.1:4567#top", "http://127.0.0.1:4567"},
        {"http://127.0.0.1:4567", "http://127.0.0.1:4567"},
        {"HTTPS://localhost/x", "https://localhost"},
        {"http://user:secret@127.0.0.1:1/", ""},
        {"file:///tmp/open.html", ""},
        {"javascript://x/", ""},
        {"http:///path", ""},
        {"127.0.0.1:4567/jv", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(BrowserWindow::OriginOf(c.url), c.origin) << c.url;
}

TEST(BrowserWindow, LaunchPageQuotesTheAddress) {
    const std::string page = BrowserWindow::LaunchPage("http://127.0.0.1:1/jv/open?t=a\"b<c&d");
    EXPECT_NE(page.find("url=http://127.0.0.1:1/jv/open?t=a&quot;b&lt;c&amp;d\""), std::string::npos) << page;
}

}  // namespace
}  // namespace jv::ui::host
